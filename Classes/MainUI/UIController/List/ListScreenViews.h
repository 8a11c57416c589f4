#pragma once
// View helpers the list and lookup screens share.
#include <memory>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/UI/View.h"

// Where a screen's content starts: the foot of its title bar while the bar shows, else 0.
double titleBarBottomOf(const DKViewController& screen);

// Adds `content` to the screen's client view under its title bar and help button, which stay in
// reach.
void addUnderTitleBar(const DKViewController& screen, const std::shared_ptr<ui::View>& content);

// Moves `grid` down below the screen's title bar when it starts above it (the base screen's
// keyboard handling puts the content at the top of the client view); its foot stays.
void keepBelowTitleBar(const DKViewController& screen, ui::View* grid);

// The label "当前无数据！" (tag -963) in `host` over `frame` when `empty`, sized with the host when
// `followsHost`; an earlier one goes first either way.
void showEmptyListLabel(ui::View& host, const ui::Rect& frame, bool empty, bool followsHost);
