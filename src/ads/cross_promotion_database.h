#pragma once
// The cross promotion's settings, read from the game's settings file. An empty feed address
// means the feed bundled with the game (`bundled_feed_path`), which works offline.

#include <string>

namespace siren {

struct CrossPromotion_Database {
    /// Address of the feed: an http:// or https:// address, or empty for the bundled feed.
    std::string jsonRawURL;
    /// Chance, in percent (0 to 100), that a draw takes the featured new game.
    int percentage = 50;
    /// This game's own id in the feed; an entry with this id is never shown. The settings file
    /// gives 7, the id of this game in the bundled feed.
    int gameID = 0;
    /// The bundled feed file; pictures it names by a plain file name lie beside it.
    std::string bundled_feed_path;
};

} // namespace siren
