/*
 * Prints what each effect of the module does and reads, and turns a page's or user's properties
 * into warning lines when a name, kind, text or range does not fit. What an effect reads is found
 * by watching it: a PropertyRecorder installs itself as the JSON lookup observer, and the lookups
 * made while it lives are kept per key as the kinds asked for. EffectsMain starts the module, runs
 * the Init of each effect it shows under such a recorder, and prints the effect's own declaration
 * first and the leftover reads after it. The warning functions start nothing themselves: they take
 * the given properties with the recorded reads or the declaration, and return text for the caller
 * to show. The observer is state shared by the whole process, so a recorder should live only
 * around the calls it is meant to watch.
 */
#include "host/effectcatalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/face/placement.h"
#include "host/browserhost.h"
#include "platform/pp/module.h"
#include "plugin/plugin.h"

namespace host {
namespace {

using effects::JsonKind;

// Broken into lines by hand, since this text goes out as it stands and not through Wrapped.
const char kEffectsUsage[] =
    "usage: media_effects_host effects [NAME]\n"
    "\n"
    "Lists the effect names the module offers (run --effects), or the effect NAME\n"
    "alone, each with a line\n"
    "on what it does and the properties it reads: its own declaration of type,\n"
    "default and range where it gives one, else the kind of value it reads; under\n"
    "a text property, the words it takes. \"stable\" and \"dev\" are the page's\n"
    "release marks; \"unlisted\" effects are left out of the page's effect\n"
    "descriptions; \"test only\" effects exist for the module's own tests; \"needs\n"
    "--capability\" effects are offered only with run --capability.\n"
    "An image or sound resource of an effect (\"resource\", \"background_resource\",\n"
    "...) is {\"key\":\"KEY\"} for the file of run --resource KEY=FILE, or\n"
    "{\"key\":\"KEY\",\"host\":\"localhost\",\"path\":\"/FILE\",\"type\":\"image\"}\n"
    "(\"audio\" for a sound) for a URL load of FILE from the folder of run --www.\n";

// What each effect does, in a line: the page's own descriptions are long or
// missing, and a user choosing from the list needs the gist. An effect name
// missing here gets no line (the end-to-end test asks for one for each).
struct EffectSummary {
  // Compared whole and case by case with the name the factory offers.
  const char* name;
  // Goes through Wrapped at an indent of 2, so it needs no line breaks of its own.
  const char* what;
};

// The order of rows has no effect on the listing, which follows the factory's order. The scan does
// not stop at a match, so a second row for the same name would print a second text.
constexpr EffectSummary kEffectSummaries[] = {
    {"auto_bcs", "Steers the brightness so that the face comes out at the target brightness; "
                 "contrast and saturation as set."},
    {"backlight", "Lifts the dark parts of the picture, as for a face against the light."},
    {"bilateral", "Smooths the picture while keeping its edges (a bilateral filter)."},
    {"blur", "Blurs a rectangle of the frame (fractions of the frame; the window for a frame "
             "640 pixels wide)."},
    {"blur_face", "Blurs a box around the face so that it cannot be recognised; the whole frame "
                  "without a face."},
    {"cartoon", "Flat colours with black outlines, at about 320 x 180."},
    {"color_matrix", "A 3 x 4 matrix over the blue, green and red of every pixel (the identity "
                     "by default)."},
    {"color_temp", "Raises red and blue alike by up to scale x 128 levels at level 128 (less "
                   "towards 0 and 255), and green by a quarter of that when scale is above 0; "
                   "below 0 lowers red and blue and leaves green; a pixel pushed past 255 is "
                   "scaled down as a whole (scale -0.5 to 0.5, 0.3 by default; 0.5 turns gray "
                   "128 into red 192, green 144, blue 192)."},
    {"convolution",
     "A matrix of the page's (odd sides, at most 31) over a rectangle of the frame."},
    {"copy", "Copies the frame into the image resource resource_key; the frame passes unchanged."},
    {"crop", "Crops the frame to a rectangle (fractions of the frame)."},
    {"crop_face", "Crops to a box that follows the face (larger with scale and the face's size, "
                  "moved back inside the frame), of the frame's own shape except where it "
                  "reaches past the frame's right or bottom edge, which clips it: such a crop "
                  "is narrower or shorter, so frames of a zoomed 4:3 clip come out at sizes "
                  "such as 146 x 98 or 156 x 92. Then scales the crop, keeping its aspect, to the area of "
                  "width x height: a 16:9 frame gives width x height, a 4:3 one 138 x 104 at "
                  "the default 160 x 90 (the width rounded up to even). Without a face, or "
                  "once it has been gone for timeout ms, the whole frame is scaled the same "
                  "way."},
    {"detect_face_test", "Marks the face detector's landmarks with green squares."},
    {"detect_hand_test", "Marks the hand detector's hand centres with red squares."},
    {"duotone", "Maps the brightness onto a gradient between two colours."},
    {"face_data", "Reports the face's landmarks, angles and confidence on request; the picture "
                  "is unchanged."},
    {"face_overlay", "Draws an image resource on the face: at a landmark, sized and turned with "
                     "it, hidden when the face is gone."},
    {"fisheye", "Bulges the middle of the picture, as through a fisheye lens."},
    {"flip", "Mirrors the picture left to right and/or upside down."},
    {"freeze_frame", "Holds the frame of the moment it is enabled until it is disabled."},
    {"grain", "Adds film grain."},
    {"grayscale", "Shades of gray."},
    {"hand_data", "Reports the hands found on request; the picture is unchanged."},
    {"hand_overlay", "Draws an image resource on the hand centre, hidden when the hand is gone."},
    {"low_bandwidth_sobel", "An inverted edge drawing of few colours, at about 160 x 90, that "
                            "compresses to very few bits."},
    {"meta_effect", "A pipeline of sub-effects that the page builds and changes through "
                    "its properties."},
    {"negative", "Inverts the colours."},
    {"normalizebgr", "Shifts blue, green and red so that each averages 128."},
    {"overlay", "As face_overlay: an image resource drawn on the face."},
    {"overlay_background", "Lays a foreground image resource over a background one (or the "
                           "frame)."},
    {"pitch_shift", "Shifts the pitch of the voice by octaves, several shifts mixed together."},
    {"play_audio", "Plays a sound resource into the voice, once or looped."},
    {"quantize", "Fewer colour levels, in steps of interval_size."},
    {"replace_background", "Puts an image resource behind the person, once it has learnt the "
                           "scene from the frames where the person moves."},
    {"resize", "Scales the frame to width x height (320 x 180 by default); with "
               "preserve_aspect_ratio (the default) to the area of width x height in the "
               "frame's own aspect, the width rounded up to even (a 4:3 frame at 320 x 180 "
               "becomes 278 x 207); with preserve_aspect_ratio false to width x height exactly."},
    {"sepia", "The brown tones of an old photograph."},
    {"simple_bcs", "Adjusts brightness, contrast and saturation."},
    {"skin_detect", "Keeps the skin-coloured pixels of a box around the face (or of the frame), "
                    "the rest transparent black."},
    {"snapshot", "Sends one frame as a PNG data URI on request; the picture is unchanged."},
    {"sobel", "The edges of the picture (Sobel)."},
    {"static_overlay", "Draws an image resource at a fixed point of the frame."},
    {"surface_blur", "Blurs the flat areas of the picture, keeping its edges."},
    {"swap", "Exchanges the frame with the image resource resource_key."},
    {"temporal_blur", "Blends each frame into the ones before it: moving things leave trails."},
    {"tint", "A gray picture washed with one colour (red by default)."},
    {"vignetting", "Darkens (or colours) the picture towards its edges."},
    {"warmify", "Warmer colours."},
    {"whiteblack", "Stretches the levels between a black and a white point."},
};

// Lines under an effect beyond its summary: what it needs to do anything.
struct EffectNeed {
  // Matched like the name of a summary; an effect without a row here simply gets no such lines.
  const char* name;
  // Printed right below the summary, at the same indent, and before the properties.
  const char* text;
};

constexpr EffectNeed kEffectNeeds[] = {
    {"replace_background",
     "Needs a face: the face the detector finds sets where the person ends, and without one the "
     "cut stays at its first guess (alpha_threshold sets it by hand). On gen:WxH;scene=person "
     "(a head without a face) run with --detector scene."},
};

// Properties other than the placement's, by key: the form their value takes
// (a text's words, a list's layout).
struct TextNote {
  // The property's key alone, without the effect: two effects that read the same key as text share
  // the note.
  const char* key;
  // Follows the property line at an indent of 4, wrapped.
  const char* text;
};

// Consulted only for keys that have no placement words, and the first match wins. A row for a key
// that PlacementWords knows would never be shown.
constexpr TextNote kTextNotes[] = {
    {"bitmask", "eight hexadecimal digits AARRGGBB, ANDed with every pixel (default FFC0C0C0)"},
    {"resource_key", "the key of an image resource (made when missing)"},
    {"resource", "a resource: {\"key\":\"KEY\"} names the file of run --resource KEY=FILE; "
                 "{\"key\":\"KEY\",\"host\":\"localhost\",\"path\":\"/FILE\",\"type\":\"image\"} "
                 "(\"audio\" for a sound) loads FILE by URL from the folder of run --www"},
    // Lists read as they are, not as text: their form.
    {"kernel", "a flat list of kernel_width x kernel_height numbers, row by row (both sides "
               "given in the same properties; another length is refused); each pixel of the "
               "rectangle becomes the weighted sum of its neighbours / divisor + bias"},
    {"matrix", "a flat list of 12 numbers, three rows of four: the new blue, green and red, "
               "each from the blue, green, red and alpha (255 where opaque) of the pixel; each "
               "number is held to -1..1 and counts in steps of 1/64; another length is refused, "
               "e.g. [1,0,0,0, 0,1,0,0, 0,0,1,0] leaves the picture as it is"},
    {"background_resource", "a resource, as for resource"},
    {"foreground_resource", "a resource, as for resource"},
};

// Counted in bytes and without the line break, so text beyond ASCII wraps earlier than it looks.
constexpr size_t kLineWidth = 100;

// `text` as lines of at most kLineWidth columns where its words allow, the
// first indented by `indent` spaces and the rest by two more.
std::string Wrapped(const std::string& text, size_t indent) {
  // Fills lines greedily, word by word; `line` is the one still open and `out` holds those already
  // closed.
  std::string out, line(indent, ' ');
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    // The 1 is the space before the word: a line of 95 columns still takes a word of 4 (100) but
    // not one of 5 (101). The first test keeps a line that holds nothing but its indent from being
    // closed, so a word longer than the width goes out over-long on its own line instead of
    // leaving a blank one.
    if (line.size() > indent + 2 && line.size() + 1 + word.size() > kLineWidth) {
      out += line + "\n";
      line = std::string(indent + 2, ' ');
    } else if (line.find_first_not_of(' ') != std::string::npos) {
      // Only between words: a line that is still all indent takes its first word without an extra
      // space.
      line += ' ';
    }
    line += word;
  }
  // The open line has not been added yet. Because of this, empty text still gives one line, made
  // of the indent alone.
  return out + line + "\n";
}

// A number as the placement tables write it: 0.05, 0.75, 1.
std::string ShortNumber(float value) {
  // Six significant digits, without trailing zeros, hide the error of a float widened to double:
  // 0.05f prints as 0.05. The longest such number fits easily in the buffer.
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
  return text;
}

// The words of `words` in their order, words that stand for the same value
// joined by '/' (pose/face/hand), and each group's value in brackets when
// `with_values` is set.
std::string WordList(const std::vector<effects::PlacementWord>& words, bool with_values) {
  // Only neighbours are compared, so words of one value must stand next to each other to be
  // joined. With values, a=0, b=0, c=1 gives "a/b (0), c (1)".
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) {
    const bool same_as_last = i > 0 && words[i].value == words[i - 1].value;
    if (i > 0) list += same_as_last ? "/" : ", ";
    list += words[i].name;
    // The value follows the last word of its group. The test for the end of the list comes first
    // and keeps the index i + 1 in range.
    const bool group_ends = i + 1 == words.size() || words[i + 1].value != words[i].value;
    if (with_values && group_ends) list += " (" + ShortNumber(words[i].value) + ")";
  }
  return list;
}

// What the text of a text property may be, as lines under its property line,
// each ending in ": " and the words it takes; "" for a property of no known
// words.
std::string TextLines(const std::string& key) {
  // PlacementWords decides the path: a key without words there falls back to the notes, and one
  // with words gets a gloss chosen by key and then the words.
  const std::vector<effects::PlacementWord> words = effects::PlacementWords(key);
  if (words.empty()) {
    for (const TextNote& note : kTextNotes) {
      if (key == note.key) return Wrapped(note.text, 4);
    }
    return std::string();
  }
  if (key == "location") {
    std::vector<effects::PlacementWord> points, landmarks;
    for (const effects::PlacementWord& word : words) {
      // Words whose value is kLocationFixed name points of the frame; any other value is taken for
      // a landmark. The two groups get a line each, because only the first can also be given as x
      // and y.
      const bool fixed = static_cast<int32_t>(word.value) == effects::Placement::kLocationFixed;
      (fixed ? points : landmarks).push_back(word);
    }
    return Wrapped("a point of the frame, as {\"x\":X,\"y\":Y} in fractions of its width and "
                   "height, or one of: " + WordList(points, false),
                   4) +
           Wrapped("a landmark of the face (or the hand's hand_center), its position smoothed "
                   "over the last five frames: " + WordList(landmarks, false),
                   4);
  }
  std::string gloss;
  if (key == "affinity") {
    gloss = "a number 0..1, the share of the way to the target covered each frame, or one of: ";
  } else if (key == "h_align") {
    gloss = "a number, the point of the image put on the location (0 its left edge, 1 its right), "
            "or one of: ";
  } else if (key == "v_align") {
    gloss = "a number, the point of the image put on the location (0 its top edge, 1 its bottom), "
            "or one of: ";
  } else {
    // This branch takes what the others leave, so a further key with placement words needs a
    // branch of its own, or it would be described as a scale.
    gloss = "what scale counts in: the image's own pixels (deprecated), shares of the frame's "
            "width or height, or the face's or hand's size, in this order: ";
  }
  // The values help where a number may be given instead of a word. For scale_reference_frame they
  // are left out, and the gloss explains the words by their order.
  return Wrapped(gloss + WordList(words, key != "scale_reference_frame"), 4);
}

// The lines an effect's property gets below its own: the text it takes,
// when the effect read it as text.
std::string WordLines(const PropertyReads& reads, const std::string& key) {
  // A declared property that Init never looked up gets no lines here, even when a note for it
  // exists.
  const auto read = reads.find(key);
  if (read == reads.end()) return std::string();
  const std::set<JsonKind>& kinds = read->second;
  // kAny counts as text too, because lists such as kernel and matrix are read as they are and have
  // their notes in the same table.
  const bool text = kinds.count(JsonKind::kString) > 0 || kinds.count(JsonKind::kAny) > 0;
  return text ? TextLines(key) : std::string();
}

// Optimal string alignment distance: edits, two neighbours swapped counting
// one (sepai, sepia).
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of `a` and the first j of `b`, so the
  // answer is in the last cell. Time and memory grow with the product of the lengths;
  // NearestNamesHint bounds the typed name for that reason.
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1, 0));
  // Against an empty string, the distance is the number of letters to delete or insert.
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The three ways to get here: delete a letter of `a`, insert one of `b`, or keep or replace
      // the last letter.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // The last two letters are the same pair in reverse. For sepai and sepia, d[3][3] is 0
      // (sep), so d[5][5] becomes 1 instead of the 2 that two replacements cost. The bounds on i
      // and j keep the indexes from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

// The wording is fitted to the warnings, as in "reads the property as whole number >= 0, not -1".
// kAny leaves the switch and gets the general name at the end.
std::string KindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::kString: return "text";
    case JsonKind::kNumber: return "number";
    case JsonKind::kBool: return "true or false";
    case JsonKind::kUInt: return "whole number >= 0";
    case JsonKind::kInt: return "whole number";
    case JsonKind::kAny: break;
  }
  return "JSON value";
}

// The typed kinds only, unless the effect read the member as it is alone.
std::string KindsName(const std::set<JsonKind>& kinds) {
  std::string name;
  for (JsonKind kind : kinds) {
    // Beside a typed kind, "JSON value" would add nothing, as it covers every value. When kAny is
    // the only kind it stays, so a set that is not empty never gives an empty name.
    if (kind == JsonKind::kAny && kinds.size() > 1) continue;
    if (!name.empty()) name += " or ";
    name += KindName(kind);
  }
  return name;
}

// Stricter than the module on purpose: the first tests refuse values the getters would quietly
// convert, and only what passes them is put to the getter of that kind.
bool Converts(const Json::Value& value, JsonKind kind) {
  // The module's getters take true as 1 and 3.5 as 3 where a number or a
  // whole number is read, without a word; a JSON value of another kind is
  // the mistake the warning names (a number's text, "0.3", is read as it).
  const bool numeric = kind == JsonKind::kNumber || kind == JsonKind::kUInt || kind == JsonKind::kInt;
  if (numeric && value.isBool()) return false;
  // The isIntegral test is needed because a whole number written as 3.0 is stored as a double and
  // is still acceptable; 3.5 is not.
  if ((kind == JsonKind::kUInt || kind == JsonKind::kInt) && value.isDouble() && !value.isIntegral()) return false;
  // So are a number for true or false (1 as true) and a text for a whole
  // number ("3"), which passed without the warning the others get.
  if (kind == JsonKind::kBool && value.isNumeric()) return false;
  if ((kind == JsonKind::kUInt || kind == JsonKind::kInt) && value.isString()) return false;
  // Places for the getters to write to; only whether they succeed matters here.
  std::string text;
  double number = 0;
  bool flag = false;
  uint32_t whole = 0;
  int32_t signed_whole = 0;
  switch (kind) {
    case JsonKind::kString: return effects::GetStringFromJson(value, &text);
    case JsonKind::kNumber: return effects::GetDoubleFromJson(value, &number);
    case JsonKind::kBool: return effects::GetBoolFromJson(value, &flag);
    case JsonKind::kUInt: return effects::GetUIntFromJson(value, &whole);
    case JsonKind::kInt: return effects::GetIntFromJson(value, &signed_whole);
    case JsonKind::kAny: break;
  }
  // Reached for kAny alone, which any value fits.
  return true;
}

// Short numbers for people: a float widened to double (0.0099999997764825821)
// reads as the value it was written as.
std::string Shown(const Json::Value& value) {
  // An empty indentation keeps the text on one line, and seven digits are about what a float
  // holds: 0.0099999997764825821 comes out as 0.01.
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["precision"] = 7;
  return Json::writeString(builder, value);
}

// A declared property: {"default": …, "min": …, "max": …, …} as one line.
std::string DeclaredLine(const std::string& key, const Json::Value& spec) {
  // The kind of value is told from the default, as the declaration is not asked for a type. For
  // scale with default 0.3, max 0.5 and min -0.5 the line reads "scale: number, default 0.3, max
  // 0.5, min -0.5", after two spaces.
  std::string line = "  " + key;
  // A declaration that is a plain value and no object is shown as that value.
  if (!spec.isObject()) return line + ": " + Shown(spec);
  // `spec` is const, so a missing member reads as null and is not added. Without a default the
  // line then names neither kind nor default, only the other members.
  const Json::Value& fallback = spec["default"];
  if (fallback.isArray()) {
    line += ": list";
  } else if (fallback.isBool()) {
    line += ": true or false";
  } else if (fallback.isNumeric()) {
    line += ": number";
  } else if (fallback.isString()) {
    line += ": text";
  }
  if (!fallback.isNull()) line += ", default " + Shown(fallback);
  for (const std::string& member : spec.getMemberNames()) {
    if (member == "default") continue;
    line += ", " + member + " " + Shown(spec[member]);
  }
  return line;
}

// " (it reads: a b)", or " (it reads none)", for `subject_verb` "it reads":
// what a warning about a key no one reads offers instead.
std::string ReadKeys(const std::string& subject_verb, const PropertyReads& reads) {
  // The result begins with a space, so it can be appended straight to a sentence.
  if (reads.empty()) return " (" + subject_verb + " none)";
  std::string keys = " (" + subject_verb + ":";
  for (const auto& entry : reads) keys += " " + entry.first;
  return keys + ")";
}

// The line for `key` of `properties` (`whose`: "vignetting's property")
// when its text or its value's is not what the module reads (`as_read`);
// empty when both read as given.
std::string UnreadableText(const std::string& whose, const std::string& key, const Json::Value& properties,
                           const Json::Value& as_read) {
  // Works by comparing the properties as given with the same ones as the module reads them. The
  // two must differ in nothing else, or the difference would be reported here as bad text.
  const char* const why =
      " (a byte outside a UTF-8 sequence, or a lone surrogate escape): the module reads U+FFFD in its place";
  // When the key itself holds the bad bytes, the module knows it under another spelling, so the
  // given one is missing from `as_read`.
  if (!as_read.isMember(key)) return whose + " key \"" + key + "\" is not UTF-8 text" + why;
  // Compares the whole value, so a bad text deep inside a list or object is found too, and
  // reported under the outermost key.
  if (as_read[key] != properties[key]) return whose + " \"" + key + "\" holds text that is not UTF-8" + why;
  return std::string();
}

}  // namespace

// Starts recording at once and stops in the destructor. `properties` always takes index 0 and the
// objects of `more` follow in their order, with reads_ running parallel to objects_.
PropertyRecorder::PropertyRecorder(const Json::Value& properties, std::vector<Json::Value> more)
    : objects_(std::move(more)) {
  objects_.insert(objects_.begin(), properties);
  reads_.resize(objects_.size());
  // Comes last, because Record uses both vectors from the first lookup on.
  effects::SetJsonLookupObserver(&PropertyRecorder::Record, this);
}

// The observer was given a pointer to this object, so it has to be taken out before the object
// goes. It is cleared, and an observer set earlier is not put back, so recorders should not
// overlap.
PropertyRecorder::~PropertyRecorder() { effects::SetJsonLookupObserver(nullptr, nullptr); }

// Static, as the observer is a plain function; `context` brings back the recorder that the
// constructor passed in.
void PropertyRecorder::Record(void* context, const Json::Value& object, const std::string& key,
                              JsonKind kind) {
  auto* self = static_cast<PropertyRecorder*>(context);
  for (size_t i = 0; i < self->objects_.size(); ++i) {
    // Matches by content and not by address, so a lookup in a copy of the properties counts as
    // well. For the same reason, objects that are equal all get the read, and an empty recorded
    // object matches a lookup in any empty object.
    if (object == self->objects_[i]) self->reads_[i][key].insert(kind);
  }
}

// A key can give two lines at most: one for text that is not UTF-8, and one for a key not read or
// a value of the wrong kind. `reads` must come from a run of the effect on these properties as the
// module reads them.
std::vector<std::string> PropertyWarnings(const std::string& effect,
                                          const Json::Value& properties,
                                          const Json::Value& as_read,
                                          const PropertyReads& reads) {
  std::vector<std::string> lines;
  if (!properties.isObject() || !as_read.isObject()) return lines;
  for (const std::string& key : properties.getMemberNames()) {
    const std::string unreadable = UnreadableText(effect + "'s property", key, properties, as_read);
    if (!unreadable.empty()) lines.push_back(unreadable);
    // A key the module reads otherwise is one the effect never saw.
    if (!as_read.isMember(key)) continue;
    // From here on the checks use `as_read`, since that is what the effect was given.
    const auto read = reads.find(key);
    if (read == reads.end()) {
      lines.push_back(effect + " does not read the property \"" + key + "\"" + ReadKeys("it reads", reads));
      continue;
    }
    const std::set<JsonKind>& kinds = read->second;
    // One fitting kind is enough: an effect may try a value as a number and then as text, and the
    // value needs to suit only one of them.
    const bool fits = std::any_of(kinds.begin(), kinds.end(), [&](JsonKind kind) {
      return kind != JsonKind::kAny && Converts(as_read[key], kind);
    });
    const bool typed = std::any_of(kinds.begin(), kinds.end(),
                                   [](JsonKind kind) { return kind != JsonKind::kAny; });
    // A read as kAny means the effect also took the value as it stands, so no kind can be called
    // wrong. For a key read only as kNumber, the value true gives "as number, not true", while the
    // text "0.3" passes.
    if (typed && !fits && kinds.count(JsonKind::kAny) == 0) {
      lines.push_back(effect + " reads the property \"" + key + "\" as " + KindsName(kinds) +
                      ", not " + effects::JsonToCompactText(as_read[key]));
    }
  }
  return lines;
}

// Looks only at whether a key is readable and read by some effect; the kinds of the values are not
// checked here. `reads` has to hold the reads of the whole chain, or a key used by one effect
// would be reported as unread.
std::vector<std::string> EachFrameWarnings(const Json::Value& each_frame, const Json::Value& as_read,
                                           const PropertyReads& reads) {
  std::vector<std::string> lines;
  if (!each_frame.isObject() || !as_read.isObject()) return lines;
  for (const std::string& key : each_frame.getMemberNames()) {
    const std::string unreadable = UnreadableText("the --each-frame property", key, each_frame, as_read);
    if (!unreadable.empty()) lines.push_back(unreadable);
    if (!as_read.isMember(key) || reads.count(key) > 0) continue;
    lines.push_back("no effect of the chain reads the --each-frame property \"" + key + "\"" +
                    ReadKeys("its effects read", reads));
  }
  return lines;
}

// Tries beginnings of names first and edit distances second. The hint ends in "? " so that the
// caller can go on writing after it, and it is empty when there is nothing useful to offer.
std::string NearestNamesHint(const std::string& name, const std::vector<std::string>& offered) {
  // Names this long are typed, not pasted: a longer one gets no hint (and no
  // quadratic table of its size).
  constexpr size_t kLongestName = 64;
  // More candidates than this count as no hint at all; the list is not cut down to three.
  constexpr size_t kMostHints = 3;
  if (name.empty() || name.size() > kLongestName) return std::string();
  // Only the typed name is lowered; the offered names are compared as they are.
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A beginning of names ("gray", "face") means those names, before any
  // name a few edits away (grain).
  std::vector<std::string> nearest;
  // One or two letters skip this step and go straight to the edit distances.
  if (lower.size() >= 3) {
    for (const std::string& candidate : offered) {
      if (candidate.size() > lower.size() && candidate.compare(0, lower.size(), lower) == 0) {
        nearest.push_back(candidate);
      }
    }
  }
  // Too many names with the same beginning are dropped and the distances decide instead, which may
  // narrow them down.
  if (nearest.empty() || nearest.size() > kMostHints) {
    nearest.clear();
    // Larger than any distance, so the first name within its limit is always taken.
    size_t best = std::string::npos;
    for (const std::string& candidate : offered) {
      const size_t distance = EditDistance(lower, candidate);
      // Near: two edits, or half the longer name (vignete, vignetting: 4 of 10).
      const size_t limit = std::max<size_t>(2, std::max(lower.size(), candidate.size()) / 2);
      // The limit depends on the candidate, so it is worked out for each one. Names as near as the
      // best so far pass this test and are kept beside it.
      if (distance > limit || distance > best) continue;
      // A strictly nearer name throws out those found before. For bulr, a name two edits away
      // found first gives way to blur, which is one swap away.
      if (distance < best) nearest.clear();
      best = distance;
      nearest.push_back(candidate);
    }
  }
  // Checked again because the distances can tie as well: four names equally near give no hint.
  if (nearest.empty() || nearest.size() > kMostHints) return std::string();
  std::string hint = "did you mean ";
  for (size_t i = 0; i < nearest.size(); ++i) {
    // Gives "a", "a or b" or "a, b or c".
    if (i > 0) hint += i + 1 == nearest.size() ? " or " : ", ";
    hint += nearest[i];
  }
  return hint + "? ";
}

// Compares values with the min, max, off and list limits that the effect declares. Keys without a
// declaration are passed over, as PropertyWarnings reports those that are not read.
std::vector<std::string> RangeWarnings(const std::string& effect, const Json::Value& properties,
                                       const Json::Value& declared) {
  std::vector<std::string> lines;
  if (!properties.isObject() || !declared.isObject()) return lines;
  // "2000, outside the range 160 to 1280": false when `value` is no number
  // or lies inside.
  auto outside = [](const Json::Value& value, const Json::Value& spec, std::string* why) {
    double number = 0;
    // Without an object there are no bounds to test. `why` is written only when the answer is
    // true, so the callers read it only then.
    if (!spec.isObject() || !effects::GetDoubleFromJson(value, &number)) return false;
    double off = 0;
    // The declared "off" value may lie outside the range: with off 0 and min 160, the value 0
    // passes and 100 does not.
    if (spec.isMember("off") && effects::GetDoubleFromJson(spec["off"], &off) && number == off) return false;
    double min = 0, max = 0;
    // A bound that is absent or no number leaves that side open.
    const bool has_min = spec.isMember("min") && effects::GetDoubleFromJson(spec["min"], &min);
    const bool has_max = spec.isMember("max") && effects::GetDoubleFromJson(spec["max"], &max);
    // Both bounds belong to the range: with 160 to 1280, the value 1280 passes and 1281 is
    // reported.
    if (!(has_min && number < min) && !(has_max && number > max)) return false;
    *why = effects::JsonToCompactText(value) + ", outside the range ";
    if (has_min && has_max) {
      *why += Shown(spec["min"]) + " to " + Shown(spec["max"]);
    } else {
      *why += has_min ? "from " + Shown(spec["min"]) : "up to " + Shown(spec["max"]);
    }
    return true;
  };
  for (const std::string& key : properties.getMemberNames()) {
    // Reading through a const reference gives null for a key that is not declared, which fails the
    // object tests below.
    const Json::Value& spec = declared[key];
    const Json::Value& value = properties[key];
    const std::string named = effect + "'s property \"" + key + "\" is ";
    std::string why;
    if (outside(value, spec, &why)) {
      lines.push_back(named + why + " that " + effect + " declares");
      continue;
    }
    if (!spec.isObject() || !value.isArray()) continue;
    const Json::Value& longest = spec["array_max_length"];
    const Json::Value& shortest = spec["array_min_length"];
    // The isUInt test also covers a missing limit, which is null, and has to come before asUInt.
    if (longest.isUInt() && value.size() > longest.asUInt()) {
      lines.push_back(named + "a list of " + std::to_string(value.size()) + " entries, more than the " +
                      Shown(longest) + " that " + effect + " declares");
    } else if (shortest.isUInt() && value.size() < shortest.asUInt()) {
      lines.push_back(named + "a list of " + std::to_string(value.size()) + " entries, fewer than the " +
                      Shown(shortest) + " that " + effect + " declares");
    }
    // Runs whether or not the length was wrong, so one list can give a line for its length and
    // another for an entry.
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
      // Without an "array_entry_spec" this is null, and no entry is outside.
      if (!outside(value[i], spec["array_entry_spec"], &why)) continue;
      lines.push_back(effect + "'s property \"" + key + "\" has at [" + std::to_string(i) + "] " + why +
                      " that " + effect + " declares for each entry");
      break;  // one entry tells
    }
  }
  return lines;
}

Json::Value DeclaredProperties(effects::CommonEffectFactory* factory, const std::string& name) {
  // The effect is made only to be asked and is never given an Init, so this declares what Params
  // says of a fresh effect.
  effects::Effect* effect = factory->CreateEffect(name);
  if (effect == nullptr) return Json::Value();
  effect->set_id(name);  // the factory finds the creator that destroys it by its id
  // A copy, so it stays valid once the effect is destroyed on the next line.
  const Json::Value declared = effect->Params();
  factory->DestroyEffect(effect);
  return declared;
}

// Returns 0 after a listing or the help and 2 for a wrong argument, an unknown name or a module
// that fails to start. The arguments are checked first, so a mistake there costs no start of the
// module.
int EffectsMain(int argc, char** argv, std::ostream& out, std::ostream& err) {
  std::string only;  // the one effect to show; empty: all
  // Read from left to right, and the first argument that settles the matter ends the run: "blur
  // --help" prints the help, but "blur sepia --help" stops at sepia with an error.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out << kEffectsUsage;
      return 0;
    }
    // '' (an unset shell variable) was told "unknown option ".
    if (arg.empty() && only.empty()) {
      err << "media_effects_host effects: the effect name is given an empty value; name an effect, or leave it out "
             "to list them all (see media_effects_host effects --help)\n";
      return 2;
    }
    // Whether a name was already taken selects the message. An empty argument gets this far only
    // after a name, so it is reported as a second one.
    if (arg.empty() || arg[0] == '-' || !only.empty()) {
      err << "media_effects_host effects: " << (only.empty() ? "unknown option " : "one effect name at a time, not ")
          << arg << " (see media_effects_host effects --help)\n";
      return 2;
    }
    only = arg;
  }
  BrowserHost browser(".");
  // From a successful start on, each way out has to stop the module.
  if (!browser.StartModule(pp::CreateModule())) {
    err << "media_effects_host effects: the module did not start\n";
    return 2;
  }
  auto* instance = dynamic_cast<effects::EffectsPluginInstance*>(browser.instance());
  if (instance == nullptr) {
    err << "media_effects_host effects: the module has no effects instance\n";
    browser.StopModule();
    return 2;
  }
  effects::CommonEffectFactory* factory = instance->effect_factory();
  // Taken before the capability flag is set. The difference between the two lists is what gets the
  // "needs --capability" mark, so asked for in the other order no effect would get it.
  const std::vector<std::string> plain = factory->GetSupportedEffects();
  factory->SetCapabilityFlag(true);
  const std::vector<std::string> offered = factory->GetSupportedEffects();
  // Searches the longer list, so an effect that needs --capability can be shown by its name as
  // well.
  if (!only.empty() && std::find(offered.begin(), offered.end(), only) == offered.end()) {
    err << "media_effects_host effects: unknown effect \"" << only << "\"; " << NearestNamesHint(only, offered)
        << "the module offers:";
    for (const std::string& name : offered) err << " " << name;
    err << "\n";
    browser.StopModule();
    (void)browser.page().TakeAll();
    return 2;
  }
  for (const std::string& name : offered) {
    if (!only.empty() && name != only) continue;
    effects::Effect* effect = factory->CreateEffect(name);
    if (effect == nullptr) continue;
    // DestroyEffect below needs the id, as in DeclaredProperties.
    effect->set_id(name);
    // With nothing given, the effect still asks for the keys it knows, and these lookups are what
    // the listing needs.
    const Json::Value none(Json::objectValue);
    PropertyReads reads;
    {
      // Recording covers Init alone: the block ends before Params is called, so lookups made there
      // do not count as properties read. The result of Init is ignored, because the keys asked for
      // before a failure are still worth listing.
      PropertyRecorder recorder(none);
      (void)effect->Init(none);
      // Copied out while the recorder still exists.
      reads = recorder.reads();
    }
    // The release status and the declaration are fetched while the effect still lives; the
    // printing below works on these copies.
    const int status = effect->ReleaseStatus();
    const Json::Value declared = effect->Params();
    factory->DestroyEffect(effect);

    out << name;
    // The length test keeps size() - 5 from wrapping around for short names.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "_test") == 0) out << "  test only";
    // 2 is stable and 1 is dev; any other status is shown as unlisted.
    out << "  " << (status == 2 ? "stable" : status == 1 ? "dev" : "unlisted");
    if (std::find(plain.begin(), plain.end(), name) == plain.end()) out << ", needs --capability";
    out << "\n";
    for (const EffectSummary& summary : kEffectSummaries) {
      if (name == summary.name) out << Wrapped(summary.what, 2);
    }
    for (const EffectNeed& need : kEffectNeeds) {
      if (name == need.name) out << Wrapped(need.text, 2);
    }
    if (declared.isObject()) {
      for (const std::string& key : declared.getMemberNames()) {
        // WordLines looks the key up in `reads`, so it has to run before the key is erased.
        out << DeclaredLine(key, declared[key]) << "\n" << WordLines(reads, key);
        reads.erase(key);
      }
    }
    // What is left was read but not declared, so the line can give only the kinds the effect asked
    // for.
    for (const auto& entry : reads) {
      out << "  " << entry.first << ": " << KindsName(entry.second) << "\n"
          << WordLines(reads, entry.first);
    }
  }
  // The factory comes from the module's instance, so the module is stopped only after the last
  // effect has been destroyed.
  browser.StopModule();
  (void)browser.page().TakeAll();
  return 0;
}

}  // namespace host
