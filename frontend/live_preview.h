#pragma once
// Drawing while the user aims: each request is drawn off the interface thread, first reduced (a
// quarter of the width and height) and then whole; a newer request stops the drawing under way and
// takes its place, so what is shown follows the hand.

#include <QImage>
#include <QObject>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/engine_state.h"

namespace kestal {

class LivePreview : public QObject {
    Q_OBJECT
public:
    explicit LivePreview(QObject* parent = nullptr);
    ~LivePreview() override;
    LivePreview(const LivePreview&) = delete;
    LivePreview& operator=(const LivePreview&) = delete;

    // Draws the options (the picture file's slot is replaced); a drawing under way is stopped.
    void Request(const EngineParams& params);
    // Stops what is under way and drops what waits.
    void Cancel();
    // Requests taken so far; a result carries the number of its request.
    quint64 Requests() const { return serial_; }

    static constexpr int kReduction = 4;

signals:
    // On the interface thread: the picture of request serial, reduced or whole.
    void drawn(const QImage& image, std::shared_ptr<const DrawingSight> sight, bool reduced, quint64 serial);

private:
    void Work();
    bool Draw(EngineParams params, bool reduced, quint64 serial);

    QTemporaryDir folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<EngineParams> pending_;
    quint64 serial_ = 0;
    quint64 pendingSerial_ = 0;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
    Engine engine_; // used by the worker only
    std::thread worker_;
};

} // namespace kestal
