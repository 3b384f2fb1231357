#pragma once
// One promoted game, every field the text of the feed entry's value (a missing key: empty).

#include <string>

namespace siren {

struct CrossPromotion_Game {
    std::string name;          ///< "name": kept, not shown
    std::string image_url;     ///< "image": address of the promotional picture
    std::string play_store_ID; ///< "playStoreID": package id of the store link
    std::string app_store_ID;  ///< "appStoreID": kept, not used
    std::string hexColor;      ///< "hexColor": tint of the tag and the frame, RRGGBB
    std::string price;         ///< "price": text of the corner label
    std::string id;            ///< "id": compared with the database's gameID, as text
};

} // namespace siren
