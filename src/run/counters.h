#pragma once
// Counters that stop at their limit: an increment or addition that would pass
// the maximum is skipped, and the counter keeps its value.
#include <cstdint>
#include <limits>

namespace qm {

template <class T>
class Counter {
  public:
    Counter() = default;
    explicit Counter(T v) : v_(v) {}
    T value() const { return v_; }
    operator T() const { return v_; }
    void set(T v) { v_ = v; }
    void increment() { add(1); }
    // Skipped whole when the sum would pass the limit.
    void add(int64_t n) {
        int64_t sum = 0;
        if (__builtin_add_overflow(int64_t(v_), n, &sum) ||
            sum > int64_t(std::numeric_limits<T>::max()) ||
            sum < int64_t(std::numeric_limits<T>::min()))
            return;
        v_ = T(sum);
    }

    // n increments, each skipped at the limit: the counter stops at its maximum.
    void addEach(uint64_t n) {
        const uint64_t room = uint64_t(std::numeric_limits<T>::max() - v_);
        v_ = n >= room ? std::numeric_limits<T>::max() : T(v_ + T(n));
    }

  private:
    T v_ = 0;
};

using Counter16 = Counter<int16_t>;
using Counter32 = Counter<int32_t>;
using Counter64 = Counter<int64_t>;

// A plain number that counts as a Counter<T> does: the increment is skipped at
// the maximum.
template <class T>
void incrementCount(T& n) {
    Counter<T> c(n);
    c.increment();
    n = c.value();
}

// n things counted from 0: n, or T's maximum when n passes it.
template <class T>
T countOf(uint64_t n) {
    Counter<T> c;
    c.addEach(n);
    return c.value();
}

// The run's byte total: the 32-bit counter the window shows and the progress
// bar follows (an addition that would pass its limit is skipped), and beside
// it the whole sum at 64 bits, which the run log reports: a 5 GB file is
// 5 GB there, however the counter stopped.
class ByteTotal {
  public:
    int32_t value() const { return shown_.value(); }
    operator int32_t() const { return shown_.value(); }
    void set(int32_t v) {
        shown_.set(v);
        full_ = v;
    }
    void add(int64_t n) {
        shown_.add(n);
        full_ = n > 0 && full_ > std::numeric_limits<int64_t>::max() - n ? full_ : full_ + n;
    }
    // Every addition, none skipped.
    int64_t full() const { return full_; }

  private:
    Counter32 shown_;
    int64_t full_ = 0;
};

}  // namespace qm
