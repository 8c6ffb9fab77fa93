/*
 * Wraps a file as an item provider that hands out throwaway copies. The shown name is settled
 * first and its extension decides the type identifiers; the loader then copies on the worker
 * queue, calls the handler there and clears up after it. The loader captures its values by copy,
 * so it does not depend on the caller's variables.
 */
#include "media/item_providers.h"

#include <system_error>

#include "platform/file_types.h"
#include "platform/foundation/crypto.h"
#include "platform/uikit/ui_image_picker_controller.h"

namespace zol::media {
namespace {

constexpr const char* kRepresentationsDirectory = ".file-representations";

std::string extensionOf(const std::filesystem::path& file) {
  auto extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return extension;
}

// Only a plain file name may come from outside; anything else gets a made-up one.
std::string representationName(const std::string& name, const std::filesystem::path& file) {
  auto last = std::filesystem::path(name).filename().string();
  // A name such as "clips/" has an empty last component and gets a UUID, plus the extension of the
  // real file so that the type can still be told from it.
  if (last.empty() || last == "." || last == ".." || last.find('/') != std::string::npos) {
    auto extension = extensionOf(file);
    return crypto::uuidString() + (extension.empty() ? "" : "." + extension);
  }
  return last;
}

}  // namespace

std::shared_ptr<const PHItemProvider> makeFileItemProvider(std::filesystem::path file, const std::string& name,
                                                           std::filesystem::path temporaryDirectory,
                                                           std::shared_ptr<TaskRunner> workers) {
  std::string shownName = representationName(name, file);
  std::string type = FileTypeRegistry::system().typeIdentifierForExtension(extensionOf(shownName));
  std::vector<std::string> conforming;
  if (FileTypeRegistry::typeIdentifierIsImage(type)) conforming.push_back(kUTTypeImage);
  if (FileTypeRegistry::typeIdentifierIsMovie(type)) conforming.push_back(kUTTypeMovie);
  conforming.push_back("public.data");
  auto loader = [file, shownName, temporaryDirectory, workers](const std::string&, PHItemProvider::FileHandler handler) {
    workers->post([file, shownName, temporaryDirectory, handler = std::move(handler)] {
      // A fresh directory for each load lets the copy keep its shown name without clashing with
      // another load of the same name.
      auto directory = temporaryDirectory / kRepresentationsDirectory / crypto::uuidString();
      auto copy = directory / shownName;
      std::error_code error;
      std::filesystem::create_directories(directory, error);
      if (!error) std::filesystem::copy_file(file, copy, error);
      if (error) {
        handler(unexpected(Error::posix(error.value(), file.string())));
      } else {
        handler(copy);
      }
      // Runs after a failed copy too; the handler must have read or moved the file before it
      // returns.
      std::filesystem::remove_all(directory, error);
    });
  };
  return std::make_shared<const PHItemProvider>(std::vector<std::string>{type}, std::move(conforming),
                                                std::move(loader));
}

}  // namespace zol::media
