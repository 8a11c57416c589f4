/*
 * Exercises the image picker and the movie player inside a fresh test application. The fixture
 * writes a 3×2 PNG and a plain-text clip into the data root; each test then drives pickers or
 * players and drains the main run loop before it checks delegates or observers. The tests cover
 * which sources and media types the picker offers for the simulated camera settings, and that a
 * pick or cancel reaches the delegate only after a drain and at most once per picker. They also
 * cover how a presented picker lists library files, and which notifications a player posts before
 * and after it finishes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/Services/MoviePlayer.h"
#include "Platform/UI/Window.h"
#include "ServicesFixture.h"

using svc::ImagePicker;
using svc::ImagePickerSourceType;
using svc::MoviePlayer;

namespace {

// Records every info dictionary and counts cancels, so a test can assert that exactly one outcome
// arrived and of which kind.
struct Picked : svc::ImagePickerDelegate {
    std::vector<base::Value> infos;
    int cancelled = 0;
    void didFinishPickingMediaWithInfo(ImagePicker&, const base::Value& info) override { infos.push_back(info); }
    void didCancel(ImagePicker&) override { ++cancelled; }
};

// `photo` and `movie` can call `app.dataRoot()` in their initialisers because the base class, and
// with it `app`, is built before these members and before the constructor body writes the files.
struct MediaTest : svctest::ServicesTest {
    MediaTest() {
        // The 3×2 size is what the pick test later reads back through `pixelWidth` and
        // `pixelHeight`.
        gfx::Bitmap bitmap(3, 2, {200, 10, 10, 255});
        auto png = gfx::encodePng(bitmap);
        EXPECT_TRUE(base::Files::writeFileAtomically(photo, std::string(png.begin(), png.end())));
        // The clip holds plain text: the picker and player tests compare its path and never decode
        // it as video.
        EXPECT_TRUE(base::Files::writeFileAtomically(movie, "not really a movie"));
    }
    std::string photo = (app.dataRoot() / "photo.png").string();
    std::string movie = (app.dataRoot() / "clip.mov").string();
};

TEST_F(MediaTest, SourcesFollowTheDeviceProfile) {
    using T = ImagePickerSourceType;
    struct Case {
        bool camera, cameraMovies;
        T source;
        std::vector<std::string> types;
    };
    // With the camera off, Camera offers no types and so counts as unavailable. With the camera
    // on, it offers images, plus movies only when the camera records them. The library and the
    // saved album offer both types whatever the camera settings.
    const std::vector<Case> cases{
        {false, true, T::Camera, {}},
        {true, false, T::Camera, {svc::kMediaTypeImage}},
        {true, true, T::Camera, {svc::kMediaTypeImage, svc::kMediaTypeMovie}},
        {false, true, T::PhotoLibrary, {svc::kMediaTypeImage, svc::kMediaTypeMovie}},
        {false, true, T::SavedPhotosAlbum, {svc::kMediaTypeImage, svc::kMediaTypeMovie}},
    };
    for (const auto& c : cases) {
        ImagePicker::setCameraAvailable(c.camera);
        ImagePicker::setCameraRecordsMovies(c.cameraMovies);
        // Availability is asserted to match exactly whether any media type is offered.
        EXPECT_EQ(ImagePicker::isSourceTypeAvailable(c.source), !c.types.empty());
        EXPECT_EQ(ImagePicker::availableMediaTypesForSourceType(c.source), c.types);
    }
    // After `resetDevice`, selecting Camera throws and leaves the source at PhotoLibrary, so the
    // source is not changed by a rejected set.
    ImagePicker::resetDevice();
    auto picker = ImagePicker::create();
    EXPECT_THROW(picker->setSourceType(T::Camera), base::Exception);
    EXPECT_EQ(picker->sourceType(), T::PhotoLibrary);
}

TEST_F(MediaTest, APickedPhotoReachesTheDelegateWithThePlatformsKeys) {
    auto picker = ImagePicker::create();
    auto d = std::make_shared<Picked>();
    picker->setDelegate(d);
    // With editing allowed, the picked path is expected under the edited-image key rather than the
    // original-image key.
    picker->setAllowsEditing(true);

    // The default media types leave out movies, so a movie pick is refused. A nonexistent file is
    // refused too.
    EXPECT_FALSE(picker->pickMovie(movie)) << "movies were not asked for";
    EXPECT_FALSE(picker->pick(photo + ".missing"));
    ASSERT_TRUE(picker->pick(photo));
    // A successful pick is delivered through the run loop, not during `pick` itself.
    EXPECT_TRUE(d->infos.empty());
    drain();
    ASSERT_EQ(d->infos.size(), 1u);
    const auto& info = d->infos[0];
    EXPECT_EQ(base::textAt(info, svc::kImagePickerMediaType), "public.image");
    EXPECT_EQ(base::textAt(info, svc::kImagePickerEditedImage), photo);
    // `image` loads the picture named in the info; the expected size traces back to the fixture's
    // 3×2 bitmap.
    auto image = ImagePicker::image(info);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 3);
    EXPECT_EQ(image->pixelHeight(), 2);

    // Once a picker has reported, it refuses later picks and swallows a cancel: neither list grows
    // after the drain.
    EXPECT_FALSE(picker->pick(photo)) << "a picker reports once";
    picker->cancel();
    drain();
    EXPECT_EQ(d->infos.size(), 1u);
    EXPECT_EQ(d->cancelled, 0);
}

// Two pickers share one delegate. The recorder's movie pick and the other picker's cancel both
// land on the same drain, giving one info and one cancel.
TEST_F(MediaTest, AMovieOrACancelFromTheCamera) {
    ImagePicker::setCameraAvailable(true);
    auto d = std::make_shared<Picked>();
    auto recorder = ImagePicker::create();
    // Selecting Camera only works because the camera was made available first; otherwise it throws
    // as in the first test.
    recorder->setSourceType(ImagePickerSourceType::Camera);
    recorder->setMediaTypes({svc::kMediaTypeMovie});
    recorder->setVideoQuality(svc::ImagePickerQuality::Low);
    recorder->setDelegate(d);
    // A movie pick reports its path under the media-URL key, not as an image.
    ASSERT_TRUE(recorder->pickMovie(movie));

    auto other = ImagePicker::create();
    other->setDelegate(d);
    // A picker that never picked can still cancel, and that reaches the delegate as `didCancel`.
    other->cancel();
    drain();
    ASSERT_EQ(d->infos.size(), 1u);
    EXPECT_EQ(base::textAt(d->infos[0], svc::kImagePickerMediaType), "public.movie");
    EXPECT_EQ(base::textAt(d->infos[0], svc::kImagePickerMediaURL), movie);
    EXPECT_EQ(d->cancelled, 1);
}

// On screen the picker lists the library files of the types it offers, by name; a tap on one
// picks it as a picture or a movie, "取消" cancels.
TEST_F(MediaTest, TheShownPickerListsTheOfferedLibraryFilesAndPicksTheTappedOne) {
    const std::string missing = (app.dataRoot() / "gone.png").string();
    // `gone.png` is listed as a library file but never written, so the shown picker must leave it
    // out.
    ImagePicker::setLibraryFiles({photo, movie, missing});
    struct Case {
        std::vector<std::string> mediaTypes;
        std::string tap;  // a file name, or "取消"
        std::vector<std::string> rows;
        std::string pickedType;  // empty: cancelled
    };
    // An images-only picker lists just the photo, and one offering both types lists the photo and
    // the clip. The missing file never appears, and the cancel button is always shown.
    const std::vector<Case> cases{
        {{svc::kMediaTypeImage}, "photo.png", {"photo.png"}, svc::kMediaTypeImage},
        {{svc::kMediaTypeImage, svc::kMediaTypeMovie}, "clip.mov", {"photo.png", "clip.mov"}, svc::kMediaTypeMovie},
        {{svc::kMediaTypeImage}, "取消", {"photo.png"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        // A new root controller and picker for each case keeps one case's rows and delegate from
        // leaking into the next.
        auto root = ui::ViewController::create();
        app.window().setRootViewController(root);
        auto picker = ImagePicker::create();
        auto d = std::make_shared<Picked>();
        picker->setDelegate(d);
        picker->setMediaTypes(c.mediaTypes);
        root->presentModalViewController(picker, false);
        drain();
        // Every name is checked in every case, so an unexpected extra row fails as surely as a
        // missing one.
        for (const std::string& name : {std::string("photo.png"), std::string("clip.mov"), std::string("gone.png")}) {
            const bool listed = std::find(c.rows.begin(), c.rows.end(), name) != c.rows.end();
            EXPECT_EQ(app.robot().hasText(name), listed) << name;
        }
        EXPECT_TRUE(app.robot().hasText("取消"));
        app.robot().tap(app.robot().findButton(c.tap));
        drain();
        picker->dismissViewController(false);
        drain();
        if (c.pickedType.empty()) {
            EXPECT_EQ(d->cancelled, 1);
            EXPECT_TRUE(d->infos.empty());
            continue;
        }
        ASSERT_EQ(d->infos.size(), 1u);
        EXPECT_EQ(base::textAt(d->infos[0], svc::kImagePickerMediaType), c.pickedType);
        // Editing is off here, so a picked picture is reported under the original-image key, while
        // a movie uses the media-URL key.
        const char* key = c.pickedType == svc::kMediaTypeMovie ? svc::kImagePickerMediaURL : svc::kImagePickerOriginalImage;
        EXPECT_EQ(base::textAt(d->infos[0], key), c.tap == "clip.mov" ? movie : photo);
    }
}

// Collects the player's notifications as "name reason".
struct PlayerEvents {
    // One line per notification: "load", or "finish" followed by the reason's description, for
    // example "finish 2" after a user exit.
    std::vector<std::string> seen;
    // Observers are registered with `this` as their owner, which is what the destructor passes to
    // remove them all at once.
    PlayerEvents() {
        auto& nc = base::NotificationCenter::defaultCenter();
        for (const char* name : {svc::kMoviePlayerLoadStateDidChangeNotification, svc::kMoviePlayerPlaybackDidFinishNotification})
            nc.addObserver(this, name, nullptr, [this](const base::Notification& n) {
                std::string line = n.name == svc::kMoviePlayerLoadStateDidChangeNotification ? "load" : "finish";
                // Only notifications carrying the finish-reason key get a suffix, so load-state
                // lines stay bare.
                if (const auto* r = base::member(n.userInfo, svc::kMoviePlayerPlaybackDidFinishReasonUserInfoKey))
                    line += " " + base::description(*r);
                seen.push_back(line);
            });
    }
    // Removing the observers before the object dies keeps the lambdas, which capture `this`, from
    // running on a destroyed object.
    ~PlayerEvents() { base::NotificationCenter::defaultCenter().removeObserver(this); }
};

// A file URL, a plain path and a remote address each report "load" after `play`, and a user exit
// adds "finish 2". A missing file reports "finish 1" straight away, and nothing after it.
TEST_F(MediaTest, PlayersPostLoadAndFinishNotifications) {
    struct Case {
        std::string name;
        std::string url;
        std::vector<std::string> afterPlay;
        std::vector<std::string> afterUserExit;
    };
    const std::vector<Case> cases{
        {"local file", "file://" + movie, {"load"}, {"load", "finish 2"}},
        {"plain path", movie, {"load"}, {"load", "finish 2"}},
        {"remote", "http://127.0.0.1:9/v.mp4", {"load"}, {"load", "finish 2"}},
        {"missing file", "file://" + movie + ".gone", {"finish 1"}, {"finish 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so each case hears only its own player and the observers are gone
        // before the next case starts.
        PlayerEvents events;
        auto player = MoviePlayer::create(c.url);
        player->play();
        EXPECT_TRUE(events.seen.empty());
        drain();
        EXPECT_EQ(events.seen, c.afterPlay);
        player->finish(svc::MovieFinishReason::UserExited);
        // The second `finish` must add nothing: the expected lists contain one finish line at
        // most.
        player->finish();
        drain();
        EXPECT_EQ(events.seen, c.afterUserExit) << "a player finishes once";
        EXPECT_EQ(player->playbackState(), svc::MoviePlaybackState::Stopped);
    }
}

// The fixture defaults to a virtual clock, so advancing it by one second lets the animated
// presentation finish. The screen then appears and starts its player, which is expected to be
// playing, fully playable and fullscreen.
TEST_F(MediaTest, ThePlayerScreenIsPresentedModallyAndPlaysWhenItAppears) {
    auto root = ui::ViewController::create();
    app.window().setRootViewController(root);
    auto screen = svc::MoviePlayerViewController::create("file://" + movie);
    root->presentModalViewController(screen, true);
    EXPECT_EQ(root->presentedViewController(), screen);
    base::RunLoop::main().advance(1);
    EXPECT_EQ(screen->moviePlayer()->playbackState(), svc::MoviePlaybackState::Playing);
    EXPECT_EQ(screen->moviePlayer()->loadState(), svc::MovieLoadState::Playable | svc::MovieLoadState::PlaythroughOK);
    EXPECT_TRUE(screen->moviePlayer()->isFullscreen());
}

}  // namespace
