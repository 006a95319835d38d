#pragma once
// An engine compiled when a file first needs it, once, by whichever thread
// asks first; the others wait for it. A run whose files never need it never
// pays for it.
#include <functional>
#include <memory>
#include <mutex>

#include "core/engine.h"

namespace qm {

class EngineOnDemand {
  public:
    using Compile = std::function<std::shared_ptr<const Engine>()>;
    explicit EngineOnDemand(Compile compile) : compile_(std::move(compile)) {}
    EngineOnDemand(const EngineOnDemand&) = delete;
    EngineOnDemand& operator=(const EngineOnDemand&) = delete;

    const Engine& get() const {
        std::call_once(once_, [this] { engine_ = compile_(); });
        return *engine_;
    }

  private:
    Compile compile_;
    mutable std::once_flag once_;
    mutable std::shared_ptr<const Engine> engine_;
};

}  // namespace qm
