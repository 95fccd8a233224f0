// The streaming thread and its picture queue.
#include "shim/media/movie_stream.h"

namespace Prelk::Media {

// The caller has already decoded `first`, so it is queued before the thread exists. info_ is read
// through decoder_, so decoder_ must be declared ahead of it in the class.
MovieStream::MovieStream(std::unique_ptr<MovieDecoder> decoder, MoviePicture first)
    : decoder_(std::move(decoder)), info_(decoder_->GetInfo()) {
    queue_.push_back(std::move(first));
}

MovieStream::~MovieStream() {
    Stop();
}

void MovieStream::Start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
    }
    thread_ = std::thread([this] { Run(); });
}

void MovieStream::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Both Run and TakeDue wait on changed_, so every waiter has to wake and see stop_.
    changed_.notify_all();
    thread_.join();
}

void MovieStream::Seek(int64_t time) {
    {
        std::lock_guard lock(mutex_);
        // Run copies this count to seekDone_ once the decoder has moved; while the two differ,
        // TakeDue hands out nothing. The queue is emptied under the same lock, so no picture from
        // the old position is left.
        ++seekWanted_;
        seekTime_ = time;
        queue_.clear();
        ended_ = false;
    }
    changed_.notify_all();
}

int32_t MovieStream::TakeDue(int64_t time,
                             const std::function<void(const MoviePicture&)>& deliver) {
    int32_t taken = 0;
    std::unique_lock lock(mutex_);
    while (taken < kPicturesPerStep) {
        changed_.wait(lock, [&] {
            // Without a running thread nobody would fill the queue, so the wait ends at once and
            // only what is already queued can be delivered.
            return stop_ || !thread_.joinable() ||
                   (seekDone_ == seekWanted_ && (!queue_.empty() || ended_));
        });
        if (queue_.empty() || seekDone_ != seekWanted_ || queue_.front().time > time) break;
        MoviePicture picture = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        // The lock is released so that decoding can go on while `deliver` works on its own
        // picture.
        lock.unlock();
        deliver(picture);
        lock.lock();
        ++taken;
    }
    return taken;
}

std::string MovieStream::GetError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void MovieStream::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return stop_ || seekDone_ != seekWanted_ || (!ended_ && queue_.size() < kQueuedPictures);
        });
        if (stop_) return;
        if (seekDone_ != seekWanted_) {
            // If Seek raises the count from 1 to 2 during the decoder's seek, seekDone_ becomes 1
            // and the next round seeks again.
            const uint64_t wanted = seekWanted_;
            const int64_t time = seekTime_;
            lock.unlock();
            decoder_->Seek(time);
            lock.lock();
            seekDone_ = wanted;
            passed_.yv12.clear();
            changed_.notify_all();
            continue;
        }
        const uint64_t generation = seekDone_;
        lock.unlock();
        MoviePicture picture;
        std::string error;
        const int got = decoder_->Next(&picture, &error);
        lock.lock();
        // A seek asked meanwhile makes this picture stale.
        if (seekWanted_ != generation) continue;
        if (got == 1) {
            decoded_.fetch_add(1);
            // After a seek the pictures that end before the wanted time are only the way there
            // (the last of them is kept for a seek past the last picture).
            if (picture.time + info_.frameDuration > seekTime_) {
                queue_.push_back(std::move(picture));
                passed_.yv12.clear();
            } else {
                // With seekTime_ 1000000 and frameDuration 400000, a picture at 600000 ends
                // exactly at 1000000 and lands here, while one at 700000 is queued.
                passed_ = std::move(picture);
            }
        } else {
            ended_ = true;
            if (!passed_.yv12.empty()) queue_.push_back(std::move(passed_));
            passed_.yv12.clear();
            if (got < 0) error_ = error;
        }
        changed_.notify_all();
    }
}

}  // namespace Prelk::Media
