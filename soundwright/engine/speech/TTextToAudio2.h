#pragma once
// Text to speech into a 16-bit PCM WAV file, over espeak-ng.
//
// espeak-ng is one engine per process: it is initialised on first use, in
// its synchronous output mode (it never opens a sound device), and only one
// synthesis runs at a time. A conversion runs on a worker thread; its events
// arrive as queued calls on the thread that created the object (the window
// thread). Destroying the object stops a running conversion first; events
// still queued for a destroyed object are dropped.
//
// espeak-ng speaks mono at its own rate (22050 Hz); the samples are streamed
// through libswresample to the rate and channel count of SetFormat.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../EngineTypes.h"

namespace sw {

class TTextToAudio2 {
public:
    TTextToAudio2();
    ~TTextToAudio2();
    TTextToAudio2(const TTextToAudio2&) = delete;
    TTextToAudio2& operator=(const TTextToAudio2&) = delete;

    // The installed voices; 0 when the engine could not start (no data).
    // Voice 0 speaks the language of the user's locale when one does, else
    // English (Great Britain); the others follow in espeak-ng's order.
    int VoiceCount() const;
    void SelectVoiceIndex(int index);            // throws outside 0..VoiceCount-1
    std::string VoiceName() const;               // of the selected voice
    void SelectVoiceName(const std::string& name);  // throws EngineError naming an unknown voice
    // The text of the engine's start failure ("" when it started).
    static std::string EngineStatus();

    // Output rate (Hz) and channel count of the next conversion.
    void SetFormat(int sampleRate, int channels);
    // Speaking rate -10..10: 0 is 175 words a minute, +10 doubles it, -10 halves it.
    void SetRate(int rate);
    // 0..100, 100 the engine's normal volume.
    void SetVolume(int volume);
    // When set, the text is spoken as it stands; "<...>" is never read as markup.
    void SetPlainText(bool plain);

    // Starts writing the speech of `text` (UTF-8) into `path`. bits must be
    // 16 (16-bit PCM WAV). Throws EngineError when a conversion is running,
    // the format is invalid or the file cannot be created; everything later
    // comes through the events.
    void ConvertToFile(const std::string& text, const std::string& path, int bits);
    // Stops a running conversion; returns once the worker has ended and the
    // file is closed (and removed). No events follow.
    void StopConvert();
    bool Converting() const { return worker_.joinable() && !finished_; }

    // Character position over the text length, 0..100, never falling; 100
    // comes before OnEndConvert of a successful conversion.
    std::function<void(int percent)> OnConvertBlock;
    // The end of a conversion: an empty error text on success; otherwise the
    // file was removed and the text says why.
    std::function<void(const std::string& error)> OnEndConvert;

    // One conversion (internal; reached by the engine's callback).
    struct Job;

private:
    void run(std::shared_ptr<Job> job);
    void post(std::function<void()> fn);
    void join();

    int voice_ = 0;
    int rate_ = 22050, channels_ = 1;
    int speed_ = 0, volume_ = 100;
    bool plain_ = true;
    std::unique_ptr<QObject> context_;   // events are delivered through it
    std::shared_ptr<Job> job_;
    std::thread worker_;
    std::atomic<bool> finished_{true};
};

}  // namespace sw
