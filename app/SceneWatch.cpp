// The watch on a scene file and its fonts: the system's notifications, settled, checked against stamps.
#include "SceneWatch.h"

#include <QFileInfo> // absolute names and the folder a file lies in

#include <sys/stat.h> // the inode and times of a file

#include <algorithm> // std::find_if of a file watched before

TFileStamp StampOf(const std::string& FileName) {
    struct stat Status {};
    if (stat(FileName.c_str(), &Status) != 0) return {};
    constexpr int64_t Nano = 1'000'000'000;
    return {true,
            uint64_t(Status.st_dev),
            uint64_t(Status.st_ino),
            int64_t(Status.st_size),
            int64_t(Status.st_mtim.tv_sec) * Nano + Status.st_mtim.tv_nsec,
            int64_t(Status.st_ctim.tv_sec) * Nano + Status.st_ctim.tv_nsec};
}

TSceneWatch::TSceneWatch() {
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    QObject::connect(&FSettle, &QTimer::timeout, &FSettle, [this] { Settled(); });
    // Every notification starts the wait afresh: the burst has settled once none has come for a while.
    const auto Notified = [this] { FSettle.start(); };
    QObject::connect(&FWatcher, &QFileSystemWatcher::fileChanged, &FSettle, Notified);
    QObject::connect(&FWatcher, &QFileSystemWatcher::directoryChanged, &FSettle, Notified);
}

void TSceneWatch::Watch(const std::vector<std::string>& Files) {
    std::vector<TWatched> Watched;
    for (const std::string& File : Files) {
        const QString Path = QFileInfo(QFile::decodeName(File.c_str())).absoluteFilePath();
        if (std::any_of(Watched.begin(), Watched.end(), [&](const TWatched& W) { return W.Path == Path; }))
            continue;
        const auto Before =
            std::find_if(FFiles.begin(), FFiles.end(), [&](const TWatched& W) { return W.Path == Path; });
        Watched.push_back({Path, Before != FFiles.end() ? Before->Stamp : StampOf(File)});
    }
    if (!FWatcher.files().isEmpty()) FWatcher.removePaths(FWatcher.files());
    if (!FWatcher.directories().isEmpty()) FWatcher.removePaths(FWatcher.directories());
    FFiles = std::move(Watched);
    for (const TWatched& File : FFiles) Arm(File);
}

// The folder tells of a file renamed over the one watched, or made anew after it was removed; the file's
// own watch, of a write in place. A watch on a file follows its inode, so it is made again on the inode
// that has the name now.
void TSceneWatch::Arm(const TWatched& File) {
    if (FWatcher.files().contains(File.Path)) FWatcher.removePath(File.Path);
    if (File.Stamp.Exists) FWatcher.addPath(File.Path);
    const QString Folder = QFileInfo(File.Path).absolutePath();
    if (!FWatcher.directories().contains(Folder)) FWatcher.addPath(Folder);
}

void TSceneWatch::Settled() {
    bool Changed = false;
    for (TWatched& File : FFiles) {
        const TFileStamp Now = StampOf(QFile::encodeName(File.Path).toStdString());
        if (Now == File.Stamp) continue;
        File.Stamp = Now;
        Arm(File);
        Changed = true;
    }
    if (Changed && OnChange) OnChange();
}
