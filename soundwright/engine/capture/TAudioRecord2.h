#pragma once
// The recorder: captures from a source of the sound server (libpulse,
// asynchronous API; PULSE_SERVER is honoured).
//
// Devices are the server's sources in server order, sink monitors included,
// 1-based. A device's lines are its ports; a source without ports has one
// line named after the source. A line's volume is the source's volume
// (0..65535 for 0..100 %, balance kept).
//
// While the monitor runs (StartMonitor .. StopMonitor) a record stream at
// the set format delivers ~50 ms fragments. OnLevels reports per channel, in
// 16-bit units, the peak of the fragments taken since the last report (mono
// feeds both). Between StartRecord and StopRecord the fragments also pass
// through the silence detector (when SkipSilence) into blocks of BlockSize
// samples, announced by OnEndArrayRecord and fetched with GetBlock.
// StopRecord delivers the partial block first. Server holes come back as
// silence of their length.
//
// Where the server's callbacks run: when the creating thread's Qt event loop
// runs on GLib (the usual case), on that thread itself, its descriptors in
// the thread's poll. Fragments arriving within kTakeEveryMs of the last
// wake-up are taken together in the next one, so recording costs the thread
// about eight wake-ups a second and no thread of its own (when the thread is
// awake anyway, fragments are taken in passing as they come); while it is
// busy the server holds what arrives (up to 4 MB, about 20 s of CD-quality
// stereo). Otherwise (or with SW_PULSE_THREAD set) they run on a thread of
// the library's own that only fills a bounded queue; when the window thread
// falls behind, the frames dropped from it come back as silence of their
// length (OverrunFrames).
//
// Every event is delivered on the thread that created the recorder (it
// needs a running Qt event loop there).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../EngineTypes.h"

namespace sw {

class TAudioRecord2 {
public:
    TAudioRecord2();
    ~TAudioRecord2();
    TAudioRecord2(const TAudioRecord2&) = delete;
    TAudioRecord2& operator=(const TAudioRecord2&) = delete;

    // Devices. DeviceCount reads the list from the server (0 without one).
    int DeviceCount();
    int DefaultDevice() const;          // 1-based, 0 when none
    void SelectDevice(int index);       // 1-based; other values select none
    int SelectedDevice() const { return device_; }
    bool DeviceCanRecord() const;
    std::string DeviceName() const;     // the source's description
    std::string DeviceId() const;       // the source's server name

    // Lines of the selected device.
    int LineCount() const;
    void SelectLine(int index);         // 1-based
    std::string LineName() const;
    bool LineSelected() const;
    void SetLineSelected(bool selected);   // true: makes the line the active port
    bool LineHasVolume() const;
    int LineVolume();                   // read from the server
    void SetLineVolume(int volume);

    // Capture format: 16-bit, rate in Hz, 1 or 2 channels.
    void SetFormat(int rate, int channels);
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }

    // Silence detector (times in ms, levels in dB), read at StartRecord.
    bool SkipSilence = false;
    int AttackTime = 100;
    int AttackLevel = -45;
    int ReleaseTime = 300;
    int ReleaseLevel = -45;

    // Samples (frames x channels) of `ms` at the format.
    int BlockSizeForMs(int ms) const;
    void BlockSize(int samples);

    // Level stream on the selected device at the format; restarted when
    // either changed. Returns false (LastErrorText says why) when it fails.
    bool StartMonitor();
    void StopMonitor();
    bool MonitorRunning() const;

    // Starts (or continues) delivering blocks; the device and format apply
    // here. LastError is non-zero when it failed.
    void StartRecord();
    void StopRecord();
    bool Recording() const { return recording_; }
    int LastError() const { return lastError_; }
    const std::string& LastErrorText() const { return lastErrorText_; }

    std::function<void()> OnEndArrayRecord;
    // The next ready block (interleaved, -1..1); empty when none.
    std::vector<float> GetBlock();
    // The same block as 16-bit samples.
    std::vector<std::int16_t> GetBlock16();
    std::function<void(int left, int right)> OnLevels;
    // The device or the server went away while recording; the blocks
    // captured before were delivered and recording stopped.
    std::function<void()> OnDeviceLost;

    // Frames of silence that stood in for dropped ones since StartRecord of
    // the take (0 normally).
    SampleCount OverrunFrames() const;
    // Frames the server sent on the current stream, recording or not (a
    // source may take a moment to start sending).
    SampleCount CapturedFrames() const;
    // Frames delivered in blocks since the recorder was made.
    SampleCount DeliveredFrames() const { return delivered_; }

    // Length of the fragments the server sends.
    static constexpr int kFragmentMs = 50;
    // On the thread's own loop: the least time between two wake-ups that
    // take fragments, and how often fragments are looked for in passing
    // while the thread is awake for other work.
    static constexpr int kTakeEveryMs = 125;
    static constexpr int kGlanceMs = 20;
    // Queue bound of the capture thread, in seconds of audio.
    static constexpr int kQueueSeconds = 20;

    struct Impl;

private:
    friend struct Impl;
    bool ensureLoop();
    bool ensureContext();
    void notified();
    bool openStream();
    void closeStream();
    void pump(bool flush);
    void deliverReady();
    void failed(int code, const std::string& text);
    void lost();

    std::unique_ptr<Impl> d_;
    int device_ = 0;
    int line_ = 1;
    int rate_ = 44100;
    int channels_ = 2;
    int blockSize_ = 0;
    bool recording_ = false;
    int lastError_ = 0;
    std::string lastErrorText_;
    std::vector<std::int16_t> block_;
    std::vector<std::int16_t> gated_;
    std::deque<std::vector<std::int16_t>> ready_;
    SampleCount delivered_ = 0;
    bool delivering_ = false;
};

}  // namespace sw
