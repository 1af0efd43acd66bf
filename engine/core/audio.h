#pragma once
// The audio model: clips, sources and a mixer with exposed decibel parameters. Playback is
// time-accurate without a sound device; a window backend pulls mixed samples from AudioSystem.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct AudioClip {
    std::string name;
    int frequency = 44100;
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1..1
    float length() const {
        return frequency > 0 && channels > 0
                   ? static_cast<float>(samples.size()) / channels / frequency
                   : 0.0f;
    }
    // Reads a 16-bit PCM or 32-bit float WAV file; null (and a log line) when it cannot.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path);
};

class AudioMixer {
public:
    explicit AudioMixer(std::string name = "Master") : name_(std::move(name)) {
        params_["Volume"] = 0;
    }
    // Exposed parameters only; false for an unknown name.
    bool SetFloat(const std::string& name, float value);
    bool GetFloat(const std::string& name, float& value) const;
    void Expose(const std::string& name, float value) { params_[name] = value; }
    // Linear gain of the "Volume" decibel level (-80 dB and below is silence).
    float Gain() const;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::map<std::string, float> params_;
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    AudioMixer* outputMixer = nullptr;  // null: the world's master mixer

    void Play();
    void Stop();
    void Pause() { paused_ = true; }
    void UnPause() { paused_ = false; }
    bool isPlaying() const { return playing_ && !paused_; }
    // Playback position in seconds.
    float time() const { return position_; }
    void SetTime(float seconds) { position_ = seconds; }
    void PlayOneShot(std::shared_ptr<AudioClip> c);
    // Copies the settings of another source (for sound copies that outlive their scene).
    void CopySettingsFrom(const AudioSource& other);

    void Awake() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override;

    // Advances playback by real seconds; called by the audio system.
    void Advance(float seconds);

private:
    friend class AudioSystem;
    bool playing_ = false;
    bool paused_ = false;
    float position_ = 0;
};

class AudioSystem {
public:
    AudioMixer& Master() { return master_; }
    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    // Advances every playing source; the world calls it once per frame with real time.
    void Tick(float unscaledDt);
    int PlayingCount() const;
    // Mixes what every playing source sounds at its current position into a stereo buffer
    // (used by the window backend); advances nothing.
    void MixInto(float* stereo, int frames, int sampleRate) const;
    const std::vector<AudioSource*>& Sources() const { return sources_; }

private:
    AudioMixer master_;
    std::vector<AudioSource*> sources_;
};

}  // namespace engine
