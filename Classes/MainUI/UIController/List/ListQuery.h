#pragma once
// The search of a list screen: the registered query screen, set up for the list it searches
// (its layout and current filter, the list already open below it); and the way back from a
// screen that a query screen opened.
#include <memory>

#include "Platform/Base/Value.h"
#include "Platform/UI/ViewController.h"

// The "QueryController" screen set up for `layout` and `filter`; nullptr when no screen of that
// name is registered or the one registered cannot be set up as a query screen.
std::shared_ptr<ui::ViewController> makeListQueryScreen(const base::Value& layout, const base::Value& filter);

// Pushes the query screen for `layout` and `filter` over `list` (when `list` is in a navigation
// stack); when no query screen can be made, shows the box of a screen that does not exist.
void pushListQueryScreen(ui::ViewController& list, const base::Value& layout, const base::Value& filter);

// Back from a screen that a query screen may have opened (a grid list, a custom list, a report):
// when the screen directly below `screen` is the registered query screen, back to the one below
// that; else one screen back. (The card list goes back by popping only.)
void popPastQueryScreen(ui::ViewController& screen);
