#pragma once
// Pictures that arrive over the network (the cross-promotion tiles): checked
// and decoded before the game holds them, so a broken or hostile file is
// refused here and never reaches the renderer. PNG and JPEG only; the pixel
// size is read from the header and checked before anything is decoded, so a
// small file that claims a huge image costs nothing.
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

namespace bv {

class Sprite;

struct PictureLimits {
    std::size_t maxBytes = 2 << 20;
    int maxSide = 2048;  // pixels, each side
};

// A sprite over the whole picture with its pivot at the centre, holding the
// encoded bytes (the renderer makes its texture on first draw), or null with
// `why` set. `name` is the sprite's resource path in log lines.
std::shared_ptr<const Sprite> DecodePicture(std::string_view bytes, std::string name, const PictureLimits& limits,
                                            std::string* why);

// Runs `work` on a worker thread of SDL's own and hands its result over
// through the future: SDL and its image decoders keep per-thread error text,
// which only SDL's threads free when they end. The future does not wait for
// the thread when dropped.
void RunOnWorkerThread(std::function<void()> work);
template <class T>
std::future<T> OnWorkerThread(std::function<T()> work) {
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> result = promise->get_future();
    RunOnWorkerThread([promise, work = std::move(work)] { promise->set_value(work()); });
    return result;
}

}  // namespace bv
