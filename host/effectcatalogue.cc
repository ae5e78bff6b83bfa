#include "host/effectcatalogue.h"

#include <algorithm>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "host/browserhost.h"
#include "platform/pp/module.h"
#include "plugin/plugin.h"

namespace host {
namespace {

using effects::JsonKind;

const char kEffectsUsage[] =
    "usage: media_effects_host effects\n"
    "\n"
    "Lists the effect names the module offers (run --effects), each with the\n"
    "properties it reads: its own declaration of type, default and range where it\n"
    "gives one, else the kind of value it reads. \"stable\" and \"dev\" are the\n"
    "page's release marks; \"unlisted\" effects are left out of the page's effect\n"
    "descriptions; \"test only\" effects exist for the module's own tests; \"needs\n"
    "--capability\" effects are offered only with run --capability.\n";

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
    if (kind == JsonKind::kAny && kinds.size() > 1) continue;
    if (!name.empty()) name += " or ";
    name += KindName(kind);
  }
  return name;
}

bool Converts(const Json::Value& value, JsonKind kind) {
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
  return true;
}

// Short numbers for people: a float widened to double (0.0099999997764825821)
// reads as the value it was written as.
std::string Shown(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["precision"] = 7;
  return Json::writeString(builder, value);
}

// A declared property: {"default": …, "min": …, "max": …, …} as one line.
std::string DeclaredLine(const std::string& key, const Json::Value& spec) {
  std::string line = "  " + key;
  if (!spec.isObject()) return line + ": " + Shown(spec);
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

}  // namespace

PropertyRecorder::PropertyRecorder(const Json::Value& properties) : properties_(properties) {
  effects::SetJsonLookupObserver(&PropertyRecorder::Record, this);
}

PropertyRecorder::~PropertyRecorder() { effects::SetJsonLookupObserver(nullptr, nullptr); }

void PropertyRecorder::Record(void* context, const Json::Value& object, const std::string& key,
                              JsonKind kind) {
  auto* self = static_cast<PropertyRecorder*>(context);
  if (object == self->properties_) self->reads_[key].insert(kind);
}

std::vector<std::string> PropertyWarnings(const std::string& effect,
                                          const Json::Value& properties,
                                          const PropertyReads& reads) {
  std::vector<std::string> lines;
  if (!properties.isObject()) return lines;
  for (const std::string& key : properties.getMemberNames()) {
    const auto read = reads.find(key);
    if (read == reads.end()) {
      std::string line = effect + " does not read the property \"" + key + "\"";
      if (reads.empty()) {
        line += " (it reads none)";
      } else {
        line += " (it reads:";
        for (const auto& entry : reads) line += " " + entry.first;
        line += ")";
      }
      lines.push_back(line);
      continue;
    }
    const std::set<JsonKind>& kinds = read->second;
    const bool fits = std::any_of(kinds.begin(), kinds.end(), [&](JsonKind kind) {
      return kind != JsonKind::kAny && Converts(properties[key], kind);
    });
    const bool typed = std::any_of(kinds.begin(), kinds.end(),
                                   [](JsonKind kind) { return kind != JsonKind::kAny; });
    if (typed && !fits && kinds.count(JsonKind::kAny) == 0) {
      lines.push_back(effect + " reads the property \"" + key + "\" as " + KindsName(kinds) +
                      ", not " + effects::JsonToCompactText(properties[key]));
    }
  }
  return lines;
}

std::vector<std::string> RangeWarnings(const std::string& effect, const Json::Value& properties,
                                       const Json::Value& declared) {
  std::vector<std::string> lines;
  if (!properties.isObject() || !declared.isObject()) return lines;
  // "2000, outside the range 160 to 1280": false when `value` is no number
  // or lies inside.
  auto outside = [](const Json::Value& value, const Json::Value& spec, std::string* why) {
    double number = 0;
    if (!spec.isObject() || !effects::GetDoubleFromJson(value, &number)) return false;
    double off = 0;
    if (spec.isMember("off") && effects::GetDoubleFromJson(spec["off"], &off) && number == off) return false;
    double min = 0, max = 0;
    const bool has_min = spec.isMember("min") && effects::GetDoubleFromJson(spec["min"], &min);
    const bool has_max = spec.isMember("max") && effects::GetDoubleFromJson(spec["max"], &max);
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
    if (longest.isUInt() && value.size() > longest.asUInt()) {
      lines.push_back(named + "a list of " + std::to_string(value.size()) + " entries, more than the " +
                      Shown(longest) + " that " + effect + " declares");
    } else if (shortest.isUInt() && value.size() < shortest.asUInt()) {
      lines.push_back(named + "a list of " + std::to_string(value.size()) + " entries, fewer than the " +
                      Shown(shortest) + " that " + effect + " declares");
    }
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
      if (!outside(value[i], spec["array_entry_spec"], &why)) continue;
      lines.push_back(effect + "'s property \"" + key + "\" has at [" + std::to_string(i) + "] " + why +
                      " that " + effect + " declares for each entry");
      break;  // one entry tells
    }
  }
  return lines;
}

Json::Value DeclaredProperties(effects::CommonEffectFactory* factory, const std::string& name) {
  effects::Effect* effect = factory->CreateEffect(name);
  if (effect == nullptr) return Json::Value(Json::objectValue);
  effect->set_id(name);  // the factory finds the creator that destroys it by its id
  const Json::Value declared = effect->Params();
  factory->DestroyEffect(effect);
  return declared;
}

int EffectsMain(int argc, char** argv, std::ostream& out, std::ostream& err) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out << kEffectsUsage;
      return 0;
    }
    err << "media_effects_host effects: unknown option " << arg
        << " (see media_effects_host effects --help)\n";
    return 2;
  }
  BrowserHost browser(".");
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
  const std::vector<std::string> plain = factory->GetSupportedEffects();
  factory->SetCapabilityFlag(true);
  for (const std::string& name : factory->GetSupportedEffects()) {
    effects::Effect* effect = factory->CreateEffect(name);
    if (effect == nullptr) continue;
    effect->set_id(name);
    const Json::Value none(Json::objectValue);
    PropertyReads reads;
    {
      PropertyRecorder recorder(none);
      (void)effect->Init(none);
      reads = recorder.reads();
    }
    const int status = effect->ReleaseStatus();
    const Json::Value declared = effect->Params();
    factory->DestroyEffect(effect);

    out << name;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "_test") == 0) out << "  test only";
    out << "  " << (status == 2 ? "stable" : status == 1 ? "dev" : "unlisted");
    if (std::find(plain.begin(), plain.end(), name) == plain.end()) out << ", needs --capability";
    out << "\n";
    if (declared.isObject()) {
      for (const std::string& key : declared.getMemberNames()) {
        out << DeclaredLine(key, declared[key]) << "\n";
        reads.erase(key);
      }
    }
    for (const auto& entry : reads) out << "  " << entry.first << ": " << KindsName(entry.second) << "\n";
  }
  browser.StopModule();
  (void)browser.page().TakeAll();
  return 0;
}

}  // namespace host
