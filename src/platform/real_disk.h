#pragma once
// The operating system's file layer. Links are never followed where a file is
// opened, created, replaced, appended to or given a time; only stat, list and
// canonical follow them.
#include "platform/disk.h"

namespace qm {

class RealDisk : public Disk {
  public:
    FileInfo stat(const std::string& path) override;
    FileInfo lstat(const std::string& path) override;
    Result<std::vector<DirEntry>> list(const std::string& path) override;
    Result<std::unique_ptr<InputFile>> openRead(const std::string& path) override;
    Result<std::unique_ptr<InputFile>> openReadAt(const std::string& path,
                                                  uint64_t offset) override;
    Result<std::unique_ptr<OutputFile>> createNew(const std::string& path,
                                                  uint32_t mode = 0644) override;
    Status makeFolder(const std::string& path) override;
    Status removeFile(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) override;
    Status appendToFile(const std::string& path, std::string_view bytes) override;
    Result<std::string> readWholeFile(const std::string& path) override;
    Result<uint64_t> bytesInUse(const std::string& path) override;
    Result<std::string> canonical(const std::string& path) override;
    Result<std::unique_ptr<Folder>> openFolder(const std::string& path) override;
};

}  // namespace qm
