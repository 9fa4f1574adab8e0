// The watch on a scene file and its fonts: says once, after a burst of notifications has settled, that one
// of them has changed.
#pragma once

#include <QFileSystemWatcher> // the system's notifications of changed files and folders
#include <QTimer>             // lets a burst of notifications settle

#include <cstdint>    // the parts of a file's stamp
#include <functional> // the change handler
#include <string>     // file names
#include <vector>     // the files watched

// What tells one version of a file from the next: a file replaced by renaming has another inode, one
// written in place another time of change. A missing file has a stamp of its own.
struct TFileStamp {
    bool Exists = false;
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0;
    int64_t Modified = 0, Changed = 0; // nanoseconds
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& FileName);

class TSceneWatch {
public:
    // An editor's save is a few notifications within milliseconds: a write to a new name, a rename over
    // the old one, a change of attributes. They are answered once this long after the last.
    static constexpr int SettleMs = 50;

    TSceneWatch();

    // Watches Files from now on (relative names are taken from the working directory). A file watched
    // before keeps the version it was last seen in, so that a change made while the caller read it is
    // still told.
    void Watch(const std::vector<std::string>& Files);

    // Called once a burst of notifications has settled and a file is not the version last seen.
    std::function<void()> OnChange;

private:
    struct TWatched {
        QString Path; // absolute
        TFileStamp Stamp;
    };

    void Settled();
    void Arm(const TWatched& File);

    QFileSystemWatcher FWatcher;
    QTimer FSettle;
    std::vector<TWatched> FFiles;
};
