// Batches: a run of changes in one transaction, synced to disk once. Memory follows each change at
// once; should the run not be stored in the end, memory returns to what the file holds. Everything a
// batch keeps is let go in endBatchState, however the batch ends.
#include "mapfileimpl.h"
#include "semindex.h"

namespace kit {

void MapFile::Impl::rememberBefore(int64_t key) {
    if (batch.depth == 0 || batch.before.count(key))
        return;
    const ObjectRef old = objects.find(key);
    batch.before.emplace(key, old ? std::optional<MapObject>(old.toObject()) : std::nullopt);
}

bool MapFile::beginBatch() {
    if (!d->openForWriting(path_))
        return false;
    if (d->batch.depth == 0) {
        if (!d->execWaiting("BEGIN IMMEDIATE", path_))
            return false;
        d->batch = BatchState{};
        d->batch.nextKey = d->nextKey;
    }
    ++d->batch.depth;
    return true;
}

bool MapFile::endBatch() {
    if (d->batch.depth == 0)
        return false;
    if (--d->batch.depth > 0)
        return !d->batch.lost;
    // A reader holding the file keeps the commit waiting, not failing: only a real failure (the disk,
    // or a wait beyond all patience) gives the run up.
    const bool stored = !d->batch.lost && d->execWaiting("COMMIT", path_);
    if (!stored && !d->batch.lost)
        d->rw.exec("ROLLBACK");
    endBatchState(stored);
    return stored;
}

void MapFile::endBatchState(bool stored) {
    BatchState batch = std::exchange(d->batch, BatchState{});
    if (stored)
        return;
    // The batch's changes are in memory but not in the file: the map goes back to what it showed
    // before the batch, which is what the file holds.
    for (auto &[key, before] : batch.before) {
        if (const ObjectRef now = d->objects.find(key)) {
            d->indexRemove(now);
            if (now.sheet() >= 1 && now.sheet() <= int(sheets_.size()))
                --sheets_[size_t(now.sheet() - 1)].objectCount;
            d->objects.remove(key);
        }
        ObjectRef stored;
        if (before && d->objects.put(*before, &stored)) {
            d->indexInsert(stored);
            if (before->sheet >= 1 && before->sheet <= int(sheets_.size()))
                ++sheets_[size_t(before->sheet - 1)].objectCount;
        }
        if (semanticIndex_)
            semanticIndex_->touch(*this, key);
    }
    d->nextKey = batch.nextKey;
    d->compactIfWanted();
    dropRefs();
    d->objectsChanged();
}

} // namespace kit
