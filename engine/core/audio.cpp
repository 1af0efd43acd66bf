/*
 * Plays sounds as positions in time and mixes them on demand. A source enters the system's list
 * when it awakes and leaves it when destroyed. Tick moves the position of each active source, and
 * MixInto reads those positions to fill a stereo buffer without moving them. A source's loudness
 * is its volume times the linear gain of its mixer, or of the master when it has none. LoadWav
 * turns a file into the float samples that the mixing reads.
 */
#include "engine/core/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// ---------------------------------------------------------------- mixer

bool AudioMixer::SetFloat(const std::string& name, float value) {
    // A lookup that never inserts: an unknown name is refused here, and only Expose adds
    // parameters.
    auto it = params_.find(name);
    if (it == params_.end()) return false;
    it->second = value;
    return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& value) const {
    auto it = params_.find(name);
    // The caller's value stays untouched for an unknown name; Gain relies on this for its 0 dB
    // default.
    if (it == params_.end()) return false;
    value = it->second;
    return true;
}

float AudioMixer::Gain() const {
    float db = 0;
    GetFloat("Volume", db);
    // Amplitude decibels: 0 gives 1, -20 gives 0.1, 20 gives 10. At -80 the formula would still
    // give 0.0001, so the cut makes it a true zero, which MixInto skips.
    return db <= -80 ? 0.0f : std::pow(10.0f, db / 20.0f);
}

// ---------------------------------------------------------------- source

void AudioSource::Awake() {
    world().audio().Register(this);
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
    world().audio().Unregister(this);
}

void AudioSource::Play() {
    // Without a clip the source stays stopped. Play also lifts a pause and starts from zero,
    // whereas UnPause goes on from the held position.
    playing_ = clip != nullptr;
    paused_ = false;
    position_ = 0;
}

void AudioSource::Stop() {
    playing_ = false;
    position_ = 0;
}

// The new clip replaces the source's own and stays set afterwards, so a sound already playing here
// is cut off.
void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c) {
    clip = std::move(c);
    Play();
}

// Playback state and playOnAwake are not copied; the copy stays silent until Play is called on it.
void AudioSource::CopySettingsFrom(const AudioSource& o) {
    clip = o.clip;
    volume = o.volume;
    pitch = o.pitch;
    loop = o.loop;
    mute = o.mute;
    outputMixer = o.outputMixer;
}

void AudioSource::Advance(float seconds) {
    if (!isPlaying() || !clip) return;
    float length = clip->length();
    // A negative pitch counts as zero: the position stands still instead of running backwards.
    position_ += seconds * std::max(0.0f, pitch);
    if (position_ < length) return;
    // Wrapping keeps the overshoot: in a 2 s clip, 1.9 plus 0.3 goes on at 0.2. A clip of zero
    // length stops even when looping, since fmod by zero gives NaN.
    if (loop && length > 0)
        position_ = std::fmod(position_, length);
    else
        Stop();
}

// ---------------------------------------------------------------- system

void AudioSystem::Register(AudioSource* s) {
    // A source listed twice would advance at double speed and sound twice as loud.
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::Unregister(AudioSource* s) {
    // The list holds plain pointers, so a source must leave it before its memory is freed.
    std::erase(sources_, s);
}

void AudioSystem::Tick(float unscaledDt) {
    for (auto* s : sources_)
        if (s->isActiveAndEnabled()) s->Advance(unscaledDt);
}

int AudioSystem::PlayingCount() const {
    int n = 0;
    for (auto* s : sources_) n += s->isPlaying() ? 1 : 0;
    return n;
}

void AudioSystem::MixInto(float* stereo, int frames, int sampleRate) const {
    // Sources add onto this silence. The sum is not clamped, so several loud ones can go beyond
    // -1..1.
    std::fill(stereo, stereo + frames * 2, 0.0f);
    for (const AudioSource* s : sources_) {
        if (!s->isPlaying() || s->mute || !s->clip || !s->isActiveAndEnabled()) continue;
        const AudioClip& c = *s->clip;
        if (c.samples.empty()) continue;
        const AudioMixer& mixer = s->outputMixer ? *s->outputMixer : master_;
        float gain = s->volume * mixer.Gain();
        if (gain <= 0) continue;
        double pos = s->time() * c.frequency;
        // Clip frames per output frame: a 22050 Hz clip in a 44100 Hz buffer at pitch 1 steps by
        // 0.5, so each clip frame is used twice, without interpolation.
        double step = static_cast<double>(c.frequency) / sampleRate * std::max(0.0f, s->pitch);
        size_t clipFrames = c.samples.size() / c.channels;
        for (int i = 0; i < frames; ++i, pos += step) {
            size_t f = static_cast<size_t>(pos);
            if (f >= clipFrames) {
                // Past the end, a source that does not loop leaves the rest of the buffer to the
                // others.
                if (!s->loop) break;
                f %= clipFrames;
            }
            float l = c.samples[f * c.channels];
            // Mono goes to both sides; channels after the second are not heard.
            float r = c.channels > 1 ? c.samples[f * c.channels + 1] : l;
            stereo[i * 2] += l * gain;
            stereo[i * 2 + 1] += r * gain;
        }
    }
}

// ---------------------------------------------------------------- WAV

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
    auto fail = [&](const char* why) {
        Log::Error("Cannot load sound '" + path + "': " + why);
        return std::shared_ptr<AudioClip>();
    };
    // A file that could not be opened gives no bytes and also ends here.
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) ||
        std::memcmp(data.data() + 8, "WAVE", 4))
        return fail("not a WAV file");
    // Built byte by byte, so the little-endian file reads the same on any host. The cast to
    // uint8_t keeps bytes of 128 and above from being sign-extended.
    auto u16 = [&](size_t o) {
        return static_cast<uint16_t>(static_cast<uint8_t>(data[o]) |
                                     static_cast<uint8_t>(data[o + 1]) << 8);
    };
    auto u32 = [&](size_t o) {
        return static_cast<uint32_t>(u16(o) | static_cast<uint32_t>(u16(o + 2)) << 16);
    };
    int format = 0, channels = 0, rate = 0, bits = 0;
    auto clip = std::make_shared<AudioClip>();
    clip->name = path;
    for (size_t o = 12; o + 8 <= data.size();) {
        uint32_t size = u32(o + 4);
        size_t body = o + 8;
        // A chunk that claims more than the file holds is cut to what is there, so a truncated
        // file still yields its samples.
        if (body + size > data.size()) size = static_cast<uint32_t>(data.size() - body);
        if (!std::memcmp(data.data() + o, "fmt ", 4) && size >= 16) {
            format = u16(body);
            channels = u16(body + 2);
            rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
        } else if (!std::memcmp(data.data() + o, "data", 4)) {
            // Samples cannot be decoded until the format chunk has been read, so it must come
            // first.
            if (channels <= 0 || rate <= 0) return fail("data before format");
            if (format == 1 && bits == 16) {
                for (size_t i = body; i + 1 < body + size; i += 2)
                    clip->samples.push_back(static_cast<int16_t>(u16(i)) / 32768.0f);
            } else if (format == 3 && bits == 32) {
                for (size_t i = body; i + 3 < body + size; i += 4) {
                    uint32_t v = u32(i);
                    float f;
                    std::memcpy(&f, &v, 4);
                    clip->samples.push_back(f);
                }
            } else {
                return fail("only 16-bit PCM and 32-bit float are read");
            }
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14. Unknown chunks
        // are skipped by the same step.
        o = body + size + (size & 1);
    }
    if (channels <= 0) return fail("no format chunk");
    clip->channels = channels;
    clip->frequency = rate;
    return clip;
}

}  // namespace engine
