// What the module's effects take: `media_effects_host effects` lists every
// effect name on offer with the properties it reads, and run warns about
// property keys an effect does not read and values it cannot convert. The
// properties an effect reads are learnt by watching its member lookups while
// it takes a properties object (effects/jsonaccess.h); the types and defaults
// an effect declares itself (its Params) come first. Main thread only.
#ifndef HOST_EFFECTCATALOGUE_H_
#define HOST_EFFECTCATALOGUE_H_

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "effects/jsonaccess.h"

namespace effects {
class CommonEffectFactory;
}  // namespace effects

namespace host {

// Key -> the kinds of value the effect asked for.
using PropertyReads = std::map<std::string, std::set<effects::JsonKind>>;

// Records, while it lives, the lookups made on this thread on objects equal
// to `properties`, and apart, on objects equal to each of `more` (a meta
// effect's sub-effects' properties; objects equal to two of them share
// their lookups).
class PropertyRecorder {
 public:
  explicit PropertyRecorder(const Json::Value& properties, std::vector<Json::Value> more = {});
  ~PropertyRecorder();
  PropertyRecorder(const PropertyRecorder&) = delete;
  PropertyRecorder& operator=(const PropertyRecorder&) = delete;

  const PropertyReads& reads() const { return reads_[0]; }
  // The lookups on `more[i]`.
  const PropertyReads& reads_of(size_t i) const { return reads_[i + 1]; }

 private:
  static void Record(void* context, const Json::Value& object, const std::string& key,
                     effects::JsonKind kind);

  std::vector<Json::Value> objects_;  // `properties`, then `more`
  std::vector<PropertyReads> reads_;
};

// One line each: keys of `properties` the effect did not read, and values of
// the keys it read that convert to none of the kinds it asked for; `as_read`
// is `properties` as the module reads them (AsTheModuleReads, jobmodule.h),
// whose lookups `reads` holds. A key or value whose text is not UTF-8 (the
// module reads U+FFFD in its place) gets a line that says so instead.
std::vector<std::string> PropertyWarnings(const std::string& effect,
                                          const Json::Value& properties,
                                          const Json::Value& as_read,
                                          const PropertyReads& reads);

// One line each for keys of `each_frame` (run --each-frame, sent to every
// effect of the chain after each frame) that no effect of the chain read
// (`reads`: the lookups of all of them together, on `as_read`), and for a key
// or value whose text is not UTF-8, as for PropertyWarnings.
std::vector<std::string> EachFrameWarnings(const Json::Value& each_frame, const Json::Value& as_read,
                                           const PropertyReads& reads);

// "did you mean sepia? " (with its trailing space) for an effect name the
// module does not offer: the offered names nearest to it in spelling, when
// at most three are that near; "" when none is.
std::string NearestNamesHint(const std::string& name, const std::vector<std::string>& offered);
// One line each for values of `properties` outside the range the effect
// declares for their keys (`declared`, its Params()): a number below "min" or
// above "max" (its "off" value aside), a list longer or shorter than it
// allows, a list entry outside "array_entry_spec"'s range. Values of another
// kind are PropertyWarnings' to name.
std::vector<std::string> RangeWarnings(const std::string& effect, const Json::Value& properties,
                                       const Json::Value& declared);

// What the effect `name` declares of its properties (its Params()), from a
// new effect of `factory` that is destroyed at once; null when the factory
// makes none.
Json::Value DeclaredProperties(effects::CommonEffectFactory* factory, const std::string& name);

// `media_effects_host effects …`: argv[0] is "effects".
int EffectsMain(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace host

#endif  // HOST_EFFECTCATALOGUE_H_
