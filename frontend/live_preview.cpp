/*
 * Draws pictures on a worker thread that lives as long as the object. Request leaves the options
 * in pending_ under mutex_ and raises stop_; Work takes them, clears stop_ and calls Draw for the
 * reduced picture and, if that one got through, for the whole one. The preview's console carries
 * stop_ into the engine at its key checks, and finished pictures return to the object's thread
 * through a queued call.
 */
#include "frontend/live_preview.h"

#include <QFile>
#include <algorithm>

#include "engine/run_engine.h"
#include "platform/block_file.h"
#include "platform/cp932.h"

namespace kestal {

namespace {

// The console of a preview: nobody reads it, and its key check is where a newer request stops the
// drawing, on the drawing's own thread as the engine wants. Of the engine it holds the stop request.
class PreviewConsole : public EngineConsole {
public:
    PreviewConsole(StopRequest& stopRequested, const std::atomic<bool>& stop)
        : stopRequested_(stopRequested), stop_(stop) {}
    void Clear() override {}
    void Write(std::string_view) override {}
    void EndLine() override {}
    void GoTo(int, int) override {}
    bool KeyPressed() override {
        if (stop_.load(std::memory_order_relaxed)) stopRequested_ = 1;
        // The stop goes to the engine by the request above, not as a key.
        return false;
    }
    int ReadKey() override { return 0; }
    std::string ReadLine() override { return {}; }
    void Close() override {}

private:
    StopRequest& stopRequested_;
    const std::atomic<bool>& stop_;
};

// Integer value of an option slot such as "/X1280" (0 when it holds none).
int SlotNumber(const std::string& slot) {
    int value = 0;
    for (std::size_t i = 2; i < slot.size() && slot[i] >= '0' && slot[i] <= '9'; ++i)
        value = value * 10 + (slot[i] - '0');
    return value;
}

} // namespace

LivePreview::LivePreview(QObject* parent) : QObject(parent) {
    ClearMissingFiles(engine_.missingFiles);
    engine_.keepSight = true;
    // The thread starts after engine_ is set up, since from here on the engine belongs to it.
    worker_ = std::thread([this] { Work(); });
}

LivePreview::~LivePreview() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        pending_.reset();
    }
    // Work tests quit_ before it clears stop_, both under the lock, so with quit_ already set
    // nothing lowers stop_ again before the join.
    stop_ = true;
    wake_.notify_all();
    worker_.join();
}

void LivePreview::Request(const EngineParams& params) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // There is one place for waiting options: a request not yet taken is overwritten, and its
        // serial never appears in drawn.
        pending_ = params;
        pendingSerial_ = ++serial_;
    }
    stop_ = true;
    wake_.notify_all();
}

void LivePreview::Cancel() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_.reset();
    }
    stop_ = true;
}

void LivePreview::Work() {
    for (;;) {
        EngineParams params;
        quint64 serial = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
            if (quit_) return;
            params = *pending_;
            serial = pendingSerial_;
            pending_.reset();
            stop_ = false;
        }
        if (Draw(params, true, serial)) Draw(params, false, serial);
    }
}

bool LivePreview::Draw(EngineParams params, bool reduced, quint64 serial) {
    if (!folder_.isValid()) return false;
    const std::string name = folder_.filePath(reduced ? "LIVE4" : "LIVE").toStdString();
    // The name must fit the slot; a temporary folder with too long a path gives no preview.
    if (Cp932Length("/D" + name) > kSlotBytes) return false;
    params.slot[4] = "/D" + name;
    if (reduced) {
        // The picture's width and height in slots 11 and 12, a quarter each way.
        for (const std::size_t slot : {std::size_t{11}, std::size_t{12}}) {
            // A slot of "/X1280" becomes "/X320"; the number never falls below 1.
            const std::string letter = params.slot[slot].substr(0, 2);
            const int dots = std::max(1, SlotNumber(params.slot[slot]) / kReduction);
            params.slot[slot] = letter + std::to_string(dots);
        }
    }
    PreviewConsole console(engine_.stopRequested, stop_);
    engine_.console = &console;
    engine_.params = params;
    engine_.peaks = PeakMarking{};
    RunEngine(engine_);
    // The console is a local object, so the engine must not keep its address.
    engine_.console = nullptr;
    if (stop_ || !engine_.outcome.written) return false;
    QImage image;
    if (!image.load(QString::fromStdString(engine_.outcome.fileName))) return false;
    QFile::remove(QString::fromStdString(engine_.outcome.fileName));
    std::shared_ptr<const DrawingSight> sight = engine_.sight;
    // The lambda holds its own image and a share of the sight, so both outlast the worker's next
    // drawing while the call waits in the queue.
    QMetaObject::invokeMethod(
        this, [this, image, sight, reduced, serial] { emit drawn(image, sight, reduced, serial); },
        Qt::QueuedConnection);
    return !stop_;
}

} // namespace kestal
