#pragma once
// A job's document (or any host file) read through the converter's file
// interface, for the TIFF reader.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos_files.h"

namespace printerapp {

class DocumentFile final : public platform::File {
 public:
  // Takes the open descriptor over.
  explicit DocumentFile(int fd) : fd_(fd) {}
  ~DocumentFile() override { close(); }
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  // The file at `path` opened for reading; nullptr when it cannot be.
  static std::unique_ptr<DocumentFile> open(const std::string& path);

  int32_t read(void* destination, int32_t n) override;
  int32_t write(const void*, int32_t) override { return 0; }
  bool seek(int32_t offset) override;
  int32_t size() override;
  bool close() override;

 private:
  int fd_;
};

}  // namespace printerapp
