// A movie's streaming thread: decodes the pictures ahead into a small queue (kQueuedPictures) on
// a thread of its own, while the thread that steps the graph's clock takes the pictures that are
// due. Taking waits for the decoder until it has caught up with the clock, so what a frame shows
// depends on the clock alone, not on how fast the decoder ran. Start, Stop, Seek and TakeDue are
// called from one thread (the graph's); the streaming thread is joined by Stop and the destructor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shim/media/movie_file.h"

namespace Prelk::Media {

inline constexpr size_t kQueuedPictures = 4;
// At most this many pictures are handed out per clock step (a stream of pictures that all claim
// the same time cannot hold the caller).
inline constexpr int32_t kPicturesPerStep = 8;

class MovieStream {
public:
    // `first`: the picture the decoder has already given (the stream goes on after it).
    MovieStream(std::unique_ptr<MovieDecoder> decoder, MoviePicture first);
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    const MovieInfo& GetInfo() const { return info_; }
    void Start();
    void Stop();
    bool IsStreaming() const { return thread_.joinable(); }
    // Restarts decoding at `time`: pictures that end before it are skipped.
    void Seek(int64_t time);
    // Hands every picture due at `time` to `deliver`, in order, and returns how many. Waits
    // while the decoder has not caught up (only while the thread streams).
    int32_t TakeDue(int64_t time, const std::function<void(const MoviePicture&)>& deliver);
    // Why the stream ended early (empty while it has not).
    std::string GetError() const;
    int32_t GetDecodedCount() const { return decoded_.load(); }

private:
    void Run();

    std::unique_ptr<MovieDecoder> decoder_;
    MovieInfo info_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<MoviePicture> queue_;
    bool stop_ = false;
    bool ended_ = false;
    uint64_t seekWanted_ = 0;  // bumped by Seek
    uint64_t seekDone_ = 0;    // what the streaming thread has carried out
    int64_t seekTime_ = 0;
    MoviePicture passed_;  // the newest picture skipped on the way to a seek's time
    std::string error_;
    std::atomic<int32_t> decoded_{0};
};

}  // namespace Prelk::Media
