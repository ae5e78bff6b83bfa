// Effect image operations whose argument is the image itself or a view of
// its own pixels: a colour read from the picture, the image as its own
// destination, foreground and background one image. Each must give what it
// gives for a copy of that argument, pixels and alpha state. Each row runs
// in a child, where a sanitizer report ends it.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effectimage.h"

namespace effects {
namespace {

// A w x h picture of translucent pixels that differ from each other, its
// alpha straight.
void Picture(EffectImage* image, int w = 17, int h = 9) {
  image->Create(w, h);
  uint8_t* p = image->data();
  for (int i = 0; i < w * h; ++i) {
    p[4 * i] = static_cast<uint8_t>(i * 7 + 3);
    p[4 * i + 1] = static_cast<uint8_t>(i * 13 + 50);
    p[4 * i + 2] = static_cast<uint8_t>(255 - i * 5);
    p[4 * i + 3] = static_cast<uint8_t>(40 + (i * 11) % 200);
  }
  image->set_alpha_state(ALPHA_STRAIGHT);
}

void CopyOf(const EffectImage& source, EffectImage* copy) { copy->CopyFrom(&source); }

bool Same(const EffectImage& a, const EffectImage& b) {
  return a.width() == b.width() && a.height() == b.height() && a.alpha_state() == b.alpha_state() &&
         std::memcmp(a.data(), b.data(), static_cast<size_t>(a.width()) * a.height() * 4) == 0;
}

struct Row {
  const char* name;
  std::function<bool()> holds;
};

void ExpectEachHoldsInChild(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(std::exit(row.holds() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

// op( image, argument ) with the argument the image itself gives what it
// gives with a copy of the image as the argument.
bool AsWithACopy(const std::function<void(EffectImage*, EffectImage*)>& op) {
  EffectImage image, copy, expected;
  Picture(&image);
  CopyOf(image, &copy);
  CopyOf(image, &expected);
  op(&expected, &copy);
  op(&image, &image);
  return Same(image, expected);
}

// The image as its own destination: what a copy of the image receives.
bool IntoItselfAsIntoACopy(const std::function<void(EffectImage*, EffectImage*)>& op) {
  EffectImage image, source, expected;
  Picture(&image);
  CopyOf(image, &source);
  CopyOf(image, &expected);
  op(&source, &expected);
  op(&image, &image);
  return Same(image, expected);
}

TEST(EffectImageAliasing, GivenItselfOrItsOwnPixels) {
  const EffectImage::CompositeTransform scaled = {2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f};
  const EffectImage::CompositeTransform turned = {4.0f, 0.0f, 0.3f, 0.9553365f, -0.2955202f, 0.2955202f,
                                                  0.9553365f, 0.75f};
  ExpectEachHoldsInChild({
      // The foreground is also the background: premultiplied in place, the
      // background was read premultiplied, and (scaled) rows still to be
      // sampled were blended already.
      {"scaled composite over itself",
       [&] {
         return IntoItselfAsIntoACopy([](EffectImage* a, EffectImage* b) {
           const float offset[2] = {2.0f, 1.0f};
           EffectImage::CompositeAOverBScaled(a, b, offset, 0.5f);
         });
       }},
      {"scaled composite over itself, grown",
       [&] {
         return IntoItselfAsIntoACopy([](EffectImage* a, EffectImage* b) {
           const float offset[2] = {-3.0f, -2.0f};
           EffectImage::CompositeAOverBScaled(a, b, offset, 1.5f);
         });
       }},
      {"affine composite over itself",
       [&] {
         return IntoItselfAsIntoACopy(
             [&](EffectImage* a, EffectImage* b) { EffectImage::CompositeAOverBAffine(a, b, &turned); });
       }},
      {"scaled transform composite over itself",
       [&] {
         return IntoItselfAsIntoACopy(
             [&](EffectImage* a, EffectImage* b) { EffectImage::CompositeAOverBAffine(a, b, &scaled); });
       }},
      // Sound.
      {"resized into itself",
       [] { return IntoItselfAsIntoACopy([](EffectImage* s, EffectImage* d) { s->ResizeTo(d); }); }},
      {"alpha resized into itself",
       [] { return IntoItselfAsIntoACopy([](EffectImage* s, EffectImage* d) { s->ResizeAlphaTo(d); }); }},
      {"Sobel into itself",
       [] { return IntoItselfAsIntoACopy([](EffectImage* s, EffectImage* d) { s->SobelTo(d); }); }},
      {"translucent into itself",
       [] {
         return IntoItselfAsIntoACopy([](EffectImage* s, EffectImage* d) { s->CreateTranslucentImage(d, 0.4f); });
       }},
      {"temporal blur into the first",
       [] {
         return AsWithACopy([](EffectImage* self, EffectImage* arg) {
           EffectImage other;
           Picture(&other);
           other.data()[5] = 1;
           EffectImage::TemporalBlur(arg, &other, self, 0.3f);
         });
       }},
      {"temporal blur into the second",
       [] {
         return AsWithACopy([](EffectImage* self, EffectImage* arg) {
           EffectImage other;
           Picture(&other);
           other.data()[5] = 1;
           EffectImage::TemporalBlur(&other, arg, self, 0.3f);
         });
       }},
      {"temporal bilateral into the previous frame",
       [] {
         return AsWithACopy([](EffectImage* self, EffectImage* arg) {
           EffectImage current;
           Picture(&current);
           current.data()[9] = 0;
           EffectImage::TemporalBilateral(20, arg, &current, self);
         });
       }},
      {"copied from itself", [] { return AsWithACopy([](EffectImage* s, EffectImage* a) { s->CopyFrom(a); }); }},
      {"tinted by its own first pixel",
       [] {
         EffectImage image, expected;
         Picture(&image);
         CopyOf(image, &expected);
         const uint8_t colour[3] = {image.data()[0], image.data()[1], image.data()[2]};
         expected.Tint(colour);
         image.Tint(image.data());
         return Same(image, expected);
       }},
      {"duotone of its own first two pixels",
       [] {
         EffectImage image, expected;
         Picture(&image);
         CopyOf(image, &expected);
         const uint8_t first[3] = {image.data()[0], image.data()[1], image.data()[2]};
         const uint8_t second[3] = {image.data()[4], image.data()[5], image.data()[6]};
         expected.Duotone(first, second);
         image.Duotone(image.data(), image.data() + 4);
         return Same(image, expected);
       }},
      {"rectangle and circle of its own pixel's colour",
       [] {
         EffectImage image, expected;
         Picture(&image);
         CopyOf(image, &expected);
         const EffectImage::Point corner = {2, 1}, far = {9, 6}, centre = {5, 4}, radii = {4, 3};
         uint32_t colour;
         std::memcpy(&colour, image.data() + 4 * (17 * 3 + 5), 4);
         expected.DrawFilledRectangle(&corner, &far, &colour);
         expected.DrawFilledCircle(&centre, &radii, &colour);
         const uint32_t* own = reinterpret_cast<const uint32_t*>(image.data()) + 17 * 3 + 5;
         image.DrawFilledRectangle(&corner, &far, own);
         image.DrawFilledCircle(&centre, &radii, own);
         return Same(image, expected);
       }},
  });
}

}  // namespace
}  // namespace effects
