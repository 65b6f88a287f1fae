#pragma once

#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/json.h"
#include "base/result.h"

namespace tarn::host::services {

// Texts a page leaves with the back end between two writes of one file, so a large file that
// changes in a few places crosses over as those places and the names of the rest.
class FilePieces {
  public:
    // `pieces` is a list of {text} (used once), {key, text} (kept under the key, and used) and
    // {key} (the text kept under that key). Answers the texts joined in list order; from then on
    // the file keeps exactly the keyed texts this list named. A key with no kept text, or a
    // piece of another shape, fails and leaves what is kept as it was.
    Result<std::string> assemble(const std::string& file, const base::Json& pieces);

    // The same texts handed to `writer` in list order, not joined: a file of megabytes whose
    // pieces changed in a few places is written without a copy of the whole. What is kept
    // changes only once `writer` succeeds; its failure is answered as it is.
    using PartsWriter = std::function<Status(std::span<const std::string_view> parts)>;
    Status write(const std::string& file, const base::Json& pieces, const PartsWriter& writer);

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> kept_;
};

}  // namespace tarn::host::services
