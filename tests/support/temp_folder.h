#pragma once
// A fresh folder of its own for one test, removed with everything in it at the
// end (folders made read-only by the test included).
#include <string>

namespace qm::testing {

class TempFolder {
  public:
    TempFolder();  // under $TMPDIR, else /tmp
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

}  // namespace qm::testing
