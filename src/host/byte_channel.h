#pragma once

#include <string>

#include "host/permissions.h"
#include "host/services/fs_service.h"
#include "host/web_host.h"

namespace tarn::host {

// Whole-file reads and writes of the file-access service for pages, carried as the bytes
// themselves in a request and response of the channel scheme rather than as base64 inside JSON
// messages, which at a library manifest of many megabytes costs the page and the main loop most
// of a second each way:
//   GET  "{scheme}://localhost/fs.read_file?path=...&baseDir=..."  -> the file's bytes
//   POST "{scheme}://localhost/fs.write_file?path=...&baseDir=..." with the bytes -> empty body
// Query values are percent-encoded; baseDir is optional. Calls pass the same permission record
// and file scope as the messages do. A failure answers status 400 with the error text as body.
// Pure: no GTK; serve() runs on the thread that calls it.
class ByteChannel {
  public:
    ByteChannel(const AccessList& access, const services::FsService& fs, std::string page_origin);

    SchemeResponse serve(const ChannelRequest& request) const;

  private:
    Result<SchemeResponse> answer(const ChannelRequest& request) const;

    const AccessList& access_;
    const services::FsService& fs_;
    std::string page_origin_;
};

}  // namespace tarn::host
