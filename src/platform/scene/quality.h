#pragma once
// The graphics quality levels: 0 (low) to 2 (high). A first run starts at kQualityFirstRun;
// after that the player's choice in SETTINGS holds. The engine, the renderer, the settings
// table (--quality) and the first run read these, and nothing else spells the range.

namespace siren {

inline constexpr int kQualityLowest = 0;
inline constexpr int kQualityHighest = 2;
inline constexpr int kQualityFirstRun = 1;
inline constexpr int kQualityLevelCount = kQualityHighest - kQualityLowest + 1;

} // namespace siren
