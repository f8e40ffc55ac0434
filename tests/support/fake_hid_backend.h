// A scripted HID back end for transport and channel tests: each path is a
// fake interface whose replies come from a responder function, so a test can
// produce exactly the wire conditions it needs (foreign replies, silence,
// write failures, device errors) without timing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid/hid_backend.h"

namespace ririr::testing {

using Report = std::vector<uint8_t>;

struct FakeInterface {
  HidAttributes attributes;
  HidCollectionInfo collection;
  // Called for every written report; returns the reports the device answers with.
  std::function<std::vector<Report>(const Report& written)> responder;
  bool failWrites = false;
  bool gone = false;  // reads and writes report a device error

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Report> pending;
  std::vector<Report> written;
  std::vector<Report> outputReports;
  int opens = 0;

  void Push(Report report) {
    {
      std::lock_guard lock(mutex);
      pending.push_back(std::move(report));
    }
    changed.notify_all();
  }
  std::vector<Report> Written() {
    std::lock_guard lock(mutex);
    return written;
  }
};

class FakeConnection : public IHidConnection {
 public:
  explicit FakeConnection(std::shared_ptr<FakeInterface> device) : device_(std::move(device)) {}

  const HidAttributes& Attributes() const override { return device_->attributes; }
  const HidCollectionInfo& Collection() const override { return device_->collection; }

  int Read(uint8_t* buffer, size_t length, int timeoutMs) override {
    std::unique_lock lock(device_->mutex);
    auto ready = [this] { return aborted_ || device_->gone || !device_->pending.empty(); };
    if (timeoutMs < 0) {
      device_->changed.wait(lock, ready);
    } else if (!device_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      return 0;
    }
    if (aborted_) return 0;
    if (device_->gone) return -1;
    Report report = std::move(device_->pending.front());
    device_->pending.pop_front();
    const size_t n = report.size() < length ? report.size() : length;
    std::copy(report.begin(), report.begin() + static_cast<long>(n), buffer);
    return static_cast<int>(n);
  }

  int Write(const uint8_t* buffer, size_t length, int) override {
    std::vector<Report> replies;
    std::function<std::vector<Report>(const Report&)> responder;
    Report report(buffer, buffer + length);
    {
      std::lock_guard lock(device_->mutex);
      if (aborted_ || device_->gone || device_->failWrites) return -1;
      device_->written.push_back(report);
      responder = device_->responder;
    }
    if (responder) replies = responder(report);
    for (auto& reply : replies) device_->Push(std::move(reply));
    return static_cast<int>(length);
  }

  bool SetOutputReport(const uint8_t* buffer, size_t length) override {
    std::lock_guard lock(device_->mutex);
    if (device_->gone) return false;
    device_->outputReports.emplace_back(buffer, buffer + length);
    return true;
  }

  void Abort() override {
    {
      std::lock_guard lock(device_->mutex);
      aborted_ = true;
    }
    device_->changed.notify_all();
  }

 private:
  std::shared_ptr<FakeInterface> device_;
  bool aborted_ = false;  // guarded by device_->mutex
};

class FakeHidBackend : public IHidBackend {
 public:
  const char* Name() const override { return "fake"; }

  std::shared_ptr<FakeInterface> Add(const std::string& path) {
    auto device = std::make_shared<FakeInterface>();
    std::lock_guard lock(mutex_);
    devices_[path] = device;
    order_.push_back(path);
    return device;
  }

  bool Enumerate(std::vector<std::string>& paths) override {
    std::lock_guard lock(mutex_);
    paths = order_;
    return true;
  }

  std::unique_ptr<IHidConnection> Open(const std::string& path, const HidOpenMode&) override {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(path);
    if (it == devices_.end()) return nullptr;
    {
      std::lock_guard deviceLock(it->second->mutex);
      ++it->second->opens;
    }
    return std::make_unique<FakeConnection>(it->second);
  }

  bool Exists(const std::string& path) override {
    std::lock_guard lock(mutex_);
    return devices_.count(path) != 0;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeInterface>> devices_;
  std::vector<std::string> order_;
};

// A 64-byte reply to a command frame: same code and bytes 4-6, the given
// status, `data` from byte 8, valid checksum.
Report ReplyTo(const Report& command, uint8_t status = 0, const std::vector<uint8_t>& data = {});

}  // namespace ririr::testing
