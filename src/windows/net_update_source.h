// The settings window's update source over the update service: a check
// thread asks the configured service about every row; Poll hands the
// answers to the window on its own thread. With no service configured
// nobody is contacted and every row says so.
#pragma once

#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/update_checker.h"
#include "windows/update_source.h"

namespace ririr {

class CNetUpdateSource : public IUpdateSource {
 public:
  // `serviceUrl` as UpdateServiceUrl makes it ("" = not configured).
  CNetUpdateSource(std::string serviceUrl, HttpClientSettings client);

  bool Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged changed) override;
  UpdateProgress Poll() override;
  bool Stop(int boundMs) override;

 private:
  std::string serviceUrl_;
  HttpClientSettings client_;
  CUpdateChecker checker_;
  std::vector<UpdateModelEntry> rows_;
  UpdateProgress progress_;
};

// A check's answer for one row as the update page shows it.
UpdateRowInfo UpdateRowFromCheck(const UpdateModelEntry& row, const UpdateInfo& info);

}  // namespace ririr
