#pragma once
// What the card screens (the card list and the card lookups) share about the pictures of their
// cards: the picture size of a page, worked out from its first record. Each card's picture view
// (DKImageView) downloads its picture itself.
#include "Platform/Base/Value.h"

// The picture size of a page of cards: 57 x 57 for each visible item of type "S" of `layout`,
// replaced by that field's "style" "width" and "height" in `firstRecord` when present, never
// negative, and scaled down to `screenWidth` when wider; the last such item decides. `found` is
// false when the layout shows no picture field (the caller keeps the size it had).
struct DKCardImageSize {
    static constexpr double kDefault = 57;
    // The tallest picture a card shows, in points.
    static constexpr double kMaxSide = 4096;
    double width = 0;
    double height = 0;
    bool found = false;

    static DKCardImageSize measure(const base::Value& layout, const base::Value& firstRecord, double screenWidth);
};
