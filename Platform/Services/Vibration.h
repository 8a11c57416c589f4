#pragma once
// System sounds and vibration. Nothing plays here; the sounds asked for are recorded.
#include <vector>

namespace svc {

inline constexpr unsigned kSystemSoundVibrate = 4095;

class SystemSound {
public:
    static SystemSound& instance();
    void play(unsigned soundId) { played_.push_back(soundId); }
    void vibrate() { play(kSystemSoundVibrate); }
    const std::vector<unsigned>& played() const { return played_; }
    void reset() { played_.clear(); }

private:
    std::vector<unsigned> played_;
};

}  // namespace svc
