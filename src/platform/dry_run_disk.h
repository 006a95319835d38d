#pragma once
// The Disk of a dry run: every read goes to another Disk, every write goes
// nowhere. Nothing on the other Disk is created, changed or removed, not even
// a temporary file; what was written is remembered in memory instead, so that
// the run goes on as it would after real writes and counts what a real run
// counts.
//
// What is remembered:
// - A folder made (Disk::makeFolder, Folder::makeFolder) is a virtual folder:
//   stat, lstat, list, openFolder and statAt see it, empty, and it holds the
//   virtual folders and files made in it. Its id is on kDevice, which no real
//   disk uses, and stays the same for as long as the DryRunDisk lives.
// - A new file (Folder::createFile) takes its bytes and holes and keeps only
//   their count; place and replaceIf give the folder a virtual file of that
//   size, mode and time, under the rules of a real place (never over a
//   folder; replaceIf only over the file it expects, else Changed).
// - A file made by path (createNew, appendToFile of a missing name) is virtual
//   as well; its bytes are kept, up to kKeptBytes, so that a settings or list
//   file saved and read back reads as written.
// - removeFile hides the name; rename moves a virtual file or folder, and
//   shows a real file at its new name (reading it reads the real one).
// - setTimeAndMode, and appendToFile to a real file, change a virtual entry
//   only; on a real one they check what a real call would and record nothing.
//   A real folder renamed is not followed either.
// - Reading a virtual file that kept no bytes fails (kind Other): the copy a
//   dry run makes has no contents.
// A real folder's listing shows the virtual entries made in it, sorted by the
// bytes of the names as every listing is. Folders opened through this Disk,
// and the folders opened through those, write nowhere as well. Links are
// followed into real folders only: a link to a virtual folder leads nowhere.
//
// Any number of threads may use one DryRunDisk and its handles at once.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/disk.h"

namespace qm {

class Clock;

class DryRunDisk : public Disk {
  public:
    // clock gives new files their times; the system's clock when null.
    explicit DryRunDisk(Disk& inner, Clock* clock = nullptr);
    ~DryRunDisk() override;
    DryRunDisk(const DryRunDisk&) = delete;
    DryRunDisk& operator=(const DryRunDisk&) = delete;

    // The device of every virtual folder and file.
    static constexpr uint64_t kDevice = UINT64_MAX;
    // Bytes kept of a file made by path; past this it keeps none.
    static constexpr uint64_t kKeptBytes = 1 << 20;

    // Bytes written and skipped (holes) through every output, placed or not,
    // appends included: what a real run would have written.
    uint64_t bytesWritten() const;
    // New files placed (place, replaceIf); files made by path are not counted.
    uint64_t filesPlaced() const;
    // Folders made.
    uint64_t foldersMade() const;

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

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace qm
