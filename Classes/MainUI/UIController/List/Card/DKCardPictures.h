#pragma once
// What the card screens (the card list and the card lookups) share about the pictures of their
// cards: the picture size of a page, worked out from its first record, and the downloads that put
// each card's picture into its image view.
#include <map>
#include <memory>
#include <string>

#include "Platform/Base/Value.h"

class DKServer2ViewDelegate;
namespace ui {
class View;
}

// The picture size of a page of cards: 57 x 57 for each visible item of type "S" of `layout`,
// replaced by that field's "style" "width" and "height" in `firstRecord` when present, never
// negative, and scaled down to `screenWidth` when wider; the last such item decides. `found` is
// false when the layout shows no picture field (the caller keeps the size it had).
struct DKCardImageSize {
    static constexpr double kDefault = 57;
    double width = 0;
    double height = 0;
    bool found = false;

    static DKCardImageSize measure(const base::Value& layout, const base::Value& firstRecord, double screenWidth);
};

// The picture downloads of one page of cards, by image cache key. A card row holds a plain image
// view unless a picture view that loads itself is registered; its picture is fetched here through
// the file transfer, once per view, and shown when it arrives.
class DKCardPictureLoads {
public:
    // Forgets the running downloads (before a new request).
    void clear() { loads_.clear(); }
    // Starts the download of the first picture field of card `row` (its entries as the card
    // builder takes them) when its view in `imagesCache` shows nothing yet.
    void loadPictureOfRow(const base::Value& entries, int row,
                          const std::map<std::string, std::shared_ptr<ui::View>>& imagesCache);

private:
    std::map<std::string, std::shared_ptr<DKServer2ViewDelegate>> loads_;
};
