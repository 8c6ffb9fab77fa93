#pragma once
// Item providers for what a person picks in the photo picker: a library item or a file
// of their own. Loading gives a file representation, a temporary copy inside the
// container's tmp directory that is removed when the handler returns, so the library's
// or the person's file is never moved or changed.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dispatch.h"
#include "platform/uikit/ph_picker_view_controller.h"

namespace zol::media {

// `name` is the file name the representation carries; only its last component is used.
std::shared_ptr<const PHItemProvider> makeFileItemProvider(std::filesystem::path file, const std::string& name,
                                                           std::filesystem::path temporaryDirectory,
                                                           std::shared_ptr<TaskRunner> workers);

}  // namespace zol::media
