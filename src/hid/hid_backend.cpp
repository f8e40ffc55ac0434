/*
 * Keeps one process-wide default back end behind a mutex; callers get a shared_ptr copy, which
 * keeps that back end alive after a later replacement.
 */
#include "hid/hid_backend.h"

#include <mutex>
#include <utility>

namespace ririr {
namespace {

std::mutex& BackendMutex() {
  static std::mutex mutex;
  return mutex;
}

// Empty until SetDefaultHidBackend runs, so DefaultHidBackend returns nullptr before then.
std::shared_ptr<IHidBackend>& Backend() {
  static std::shared_ptr<IHidBackend> backend;
  return backend;
}

}  // namespace

std::shared_ptr<IHidBackend> DefaultHidBackend() {
  std::lock_guard lock(BackendMutex());
  return Backend();
}

void SetDefaultHidBackend(std::shared_ptr<IHidBackend> backend) {
  std::lock_guard lock(BackendMutex());
  Backend() = std::move(backend);
}

}  // namespace ririr
