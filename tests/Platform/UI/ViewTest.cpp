// Geometry, hierarchy, hit testing and first responder of the view tree.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Platform/Base/Exception.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

using namespace ui;

namespace {
void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, 1e-9);
    EXPECT_NEAR(r.y(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}
}  // namespace

TEST(ViewGeometry, FrameBoundsAndCentreFollowTheTransform) {
    auto v = View::create(Rect{10, 20, 100, 40});
    v->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    // The frame is the bounding box about the unchanged centre; bounds keep their size.
    expectRect(v->frame(), 40, -10, 40, 100);
    EXPECT_EQ(v->center(), (Point{60, 40}));
    EXPECT_EQ(v->bounds().size, (Size{100, 40}));

    v->setTransform(AffineTransform::scale(2, 2));
    expectRect(v->frame(), -40, 0, 200, 80);
    // Setting the frame of a transformed view moves it without touching its bounds.
    v->setFrame(Rect{0, 0, 200, 80});
    EXPECT_EQ(v->center(), (Point{100, 40}));
    EXPECT_EQ(v->bounds().size, (Size{100, 40}));
    v->setTransform(AffineTransform::identity());
    expectRect(v->frame(), 50, 20, 100, 40);
}

TEST(ViewGeometry, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Case {
        unsigned mask;
        Rect expected;
    };
    // Superview 100 x 100 grows to 200 x 150; the subview sits at (10, 10, 30, 30).
    const Case cases[] = {
        {AutoresizingNone, Rect{10, 10, 30, 30}},
        {FlexibleWidth, Rect{10, 10, 130, 30}},
        {FlexibleLeftMargin, Rect{110, 10, 30, 30}},
        {FlexibleRightMargin, Rect{10, 10, 30, 30}},
        {FlexibleLeftMargin | FlexibleRightMargin, Rect{10 + 100.0 * 10 / 70, 10, 30, 30}},
        {FlexibleWidth | FlexibleRightMargin, Rect{10, 10, 30 + 100.0 * 30 / 90, 30}},
        {FlexibleHeight | FlexibleTopMargin, Rect{10, 10 + 50.0 * 10 / 40, 30, 30 + 50.0 * 30 / 40}},
        {FlexibleBottomMargin | FlexibleTopMargin, Rect{10, 10 + 50.0 * 10 / 70, 30, 30}},
        {AutoresizingAll, Rect{10 + 100.0 * 10 / 100, 10 + 50.0 * 10 / 100, 30 + 100.0 * 30 / 100, 30 + 50.0 * 30 / 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        auto parent = View::create(Rect{0, 0, 100, 100});
        auto child = View::create(Rect{10, 10, 30, 30});
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(Rect{0, 0, 200, 150});
        expectRect(child->frame(), c.expected.x(), c.expected.y(), c.expected.width(), c.expected.height());
    }
}

TEST(ViewGeometry, AutoresizingMeasuresMarginsFromAShiftedBoundsOrigin) {
    // A scrolled container: its bounds start at x = 50, the child sits at its left edge.
    auto parent = View::create(Rect{0, 0, 100, 100});
    parent->setBounds(Rect{50, 0, 100, 100});
    auto child = View::create(Rect{50, 0, 100, 20});
    child->setAutoresizingMask(FlexibleWidth | FlexibleLeftMargin);
    parent->addSubview(child);
    parent->setBounds(Rect{50, 0, 200, 100});
    // The left margin is 0, so the width takes the whole change.
    expectRect(child->frame(), 50, 0, 200, 20);
}

TEST(ViewHierarchy, ViewWithTagSearchesItselfFirstThenSubviewsDepthFirstInOrder) {
    auto root = View::create();
    auto a = View::create(), a1 = View::create(), b = View::create();
    root->addSubview(a);
    a->addSubview(a1);
    root->addSubview(b);
    a1->setTag(7);
    b->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), a1);  // depth first: inside the first subview before the second
    root->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), root);
    EXPECT_EQ(b->viewWithTag(7), b);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST(ViewHierarchy, SuperviewOwnsSubviewsAndReparentingKeepsOneParent) {
    auto a = View::create(), b = View::create();
    std::weak_ptr<View> weakChild;
    {
        auto child = View::create();
        weakChild = child;
        a->addSubview(child);
    }
    ASSERT_FALSE(weakChild.expired());
    b->addSubview(weakChild.lock());
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(weakChild.lock()->superview(), b);
    weakChild.lock()->removeFromSuperview();
    EXPECT_TRUE(weakChild.expired());
}

namespace {
// A view that adds a part while it is being made, before anything owns it.
class PartInConstructor : public View {
public:
    PartInConstructor() { addSubview(View::create(Rect{0, 0, 10, 10})); }
};
}  // namespace

TEST(ViewHierarchy, AViewNotYetOwnedRefusesSubviewsLoudly) {
    EXPECT_THROW(std::make_shared<PartInConstructor>(), base::Exception);
}

TEST(ViewHitTest, SkipsHiddenTransparentAndNonInteractiveViewsAndPrefersTheFrontMost) {
    auto root = View::create(Rect{0, 0, 100, 100});
    auto back = View::create(Rect{0, 0, 50, 50});
    auto front = View::create(Rect{0, 0, 50, 50});
    root->addSubview(back);
    root->addSubview(front);
    EXPECT_EQ(root->hitTest({10, 10}), front);

    struct Case {
        const char* name;
        std::function<void(View&)> change;
    };
    const Case cases[] = {
        {"hidden", [](View& v) { v.setHidden(true); }},
        {"alpha below 0.01", [](View& v) { v.setAlpha(0.005); }},
        {"no user interaction", [](View& v) { v.setUserInteractionEnabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = View::create(Rect{0, 0, 50, 50});
        root->addSubview(f);
        ASSERT_EQ(root->hitTest({10, 10}), f);
        c.change(*f);
        EXPECT_EQ(root->hitTest({10, 10}), front);
        f->removeFromSuperview();
    }
    // Outside every subview the root itself is hit; outside the root nothing.
    EXPECT_EQ(root->hitTest({80, 80}), root);
    EXPECT_EQ(root->hitTest({150, 10}), nullptr);
    // Reordering changes which one is in front.
    root->bringSubviewToFront(back.get());
    EXPECT_EQ(root->hitTest({10, 10}), back);
}

TEST(ViewGeometry, ConvertPointThroughNestedTransformedAndScrolledViews) {
    auto root = View::create(Rect{0, 0, 320, 480});
    auto outer = View::create(Rect{10, 20, 200, 200});
    auto inner = View::create(Rect{5, 5, 100, 100});
    root->addSubview(outer);
    outer->addSubview(inner);
    EXPECT_EQ(inner->convertPointTo({1, 2}, root.get()), (Point{16, 27}));
    outer->setBounds(Rect{0, 30, 200, 200});  // scrolled down by 30
    EXPECT_EQ(inner->convertPointTo({1, 2}, root.get()), (Point{16, -3}));
    EXPECT_EQ(root->convertPointTo({16, -3}, inner.get()), (Point{1, 2}));

    outer->setBounds(Rect{0, 0, 200, 200});
    outer->setTransform(AffineTransform::scale(2, 2));  // about the centre (110, 120)
    Point p = inner->convertPointTo({0, 0}, root.get());
    EXPECT_NEAR(p.x, 110 + 2 * (5 - 100), 1e-9);
    EXPECT_NEAR(p.y, 120 + 2 * (5 - 100), 1e-9);
    Point back = inner->convertPointFrom(p, root.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    // Hit testing goes through the same transform (inner's local (75, 75) lies inside the root).
    EXPECT_EQ(root->hitTest({p.x + 150, p.y + 150}), inner);
    // A point of inner's that falls outside the root's bounds reaches nothing, as on the platform.
    EXPECT_EQ(root->hitTest({p.x + 1, p.y + 1}), nullptr);
}

namespace {
class Responder : public View {
public:
    bool accept = true;
    bool canBecomeFirstResponder() const override { return true; }
    bool resignFirstResponder() override { return accept ? View::resignFirstResponder() : false; }
};
}  // namespace

TEST(ViewFirstResponder, SwitchesResignsOnRemovalAndHonoursARefusal) {
    auto root = View::create();
    auto a = std::make_shared<Responder>(), b = std::make_shared<Responder>();
    root->addSubview(a);
    root->addSubview(b);
    auto plain = View::create();
    EXPECT_FALSE(plain->becomeFirstResponder());

    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_EQ(View::firstResponder(), a);
    ASSERT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());

    b->accept = false;  // a responder that will not let go keeps its place
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());
    b->accept = true;

    b->removeFromSuperview();
    EXPECT_EQ(View::firstResponder(), nullptr);
    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(root->endEditing());
    EXPECT_EQ(View::firstResponder(), nullptr);
}
