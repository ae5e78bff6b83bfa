/*
 * Keeps sub-effects in a map by handle and runs an ordered list of them on voice and video frames.
 * HandleProperties applies the parts of a command, and the two kernels made in the constructor
 * bring frames to OnVoiceFrame and OnVideoFrame. All of these gather results, errors and
 * sub-effect notifications in report_, which FlushNotification sends and empties. The map owns the
 * effects while pipeline_ only borrows them, so a destroyed effect has to leave pipeline_ before
 * anything walks it again.
 */
#include "effects/metaeffect.h"

#include "base/logging.h"
#include "effects/jsonaccess.h"

namespace effects {

MetaEffect::MetaEffect(EffectFactory* factory) : factory_(factory) {
  auto* voice = new OnVoiceFrameKernel();
  voice->SignalVoiceFrame.connect(this, &MetaEffect::OnVoiceFrame);
  AddKernel(voice);
  auto* video = new OnVideoFrameKernel();
  video->SignalVideoFrame.connect(this, &MetaEffect::OnVideoFrame);
  AddKernel(video);
}

// The kernels go first, as their signals lead to the frame methods that walk pipeline_.
// ReportPipeline has to wait until pipeline_ is cleared, because it reads each effect listed
// there. The empty list it writes also means that the last report is sent even when there were no
// sub-effects.
MetaEffect::~MetaEffect() {
  DeleteKernels();
  for (auto& entry : subeffects_) DestroySubEffect(entry.second);
  subeffects_.clear();
  pipeline_.clear();
  ReportPipeline();
  FlushNotification();
}

// Reaches the sub-effects that exist now; InitSubEffect hands the manager to later ones.
void MetaEffect::SetResourceManager(ResourceManager* manager) {
  Effect::SetResourceManager(manager);
  for (auto& entry : subeffects_) entry.second->SetResourceManager(manager);
}

// The order of the parts is fixed, whatever their order in the JSON: init, remove, clear,
// pipeline, descriptions. A pipeline can therefore name handles created by the same command, while
// "init" together with "clear": true destroys what it has just made.
void MetaEffect::HandleProperties(const Json::Value& properties) {
  bool changed = false;
  Json::Value value;
  if (GetValueFromJsonObject(properties, "init", &value)) {
    if (value.isArray()) {
      for (Json::ArrayIndex i = 0; i < value.size(); ++i) InitSubEffect(value[i]);
      // An empty array changes nothing and so causes no report. A non-empty one counts as a change
      // even if each of its elements was refused.
      changed = changed || value.size() > 0;
    } else {
      LOG(LS_WARNING) << "MetaEffect init command expects an array.";
      AddError("MetaEffect init expected to be an array.", value);
    }
  }
  if (GetValueFromJsonObject(properties, "remove", &value)) {
    if (value.isArray()) {
      for (Json::ArrayIndex i = 0; i < value.size(); ++i) RemoveSubEffect(value[i]);
      changed = changed || value.size() > 0;
    } else {
      LOG(LS_WARNING) << "MetaEffect remove command expects an array.";
      AddError("MetaEffect remove expected to be an array.", value);
    }
  }
  bool flag = false;
  if (GetBoolFromJsonObject(properties, "clear", &flag) && flag) {
    for (auto& entry : subeffects_) DestroySubEffect(entry.second);
    subeffects_.clear();
    // These pointers are dangling after the loop above and must be gone before ReportPipeline runs
    // below.
    pipeline_.clear();
    changed = true;
  }
  if (GetValueFromJsonObject(properties, "pipeline", &value)) {
    SetPipeline(value);
    // Set even when SetPipeline refuses the value: the error then travels with the pipeline as it
    // still stands.
    changed = true;
  }
  flag = false;
  if (GetBoolFromJsonObject(properties, "get_effect_descriptions", &flag) && flag) {
    GetEffectDescriptions();
  }
  if (changed) ReportPipeline();
  FlushNotification();
}

// Creates a sub-effect, or modifies the one that already has the handle. In the second case "id"
// is not read: sending handle "g" again with another id keeps the existing effect, passes it the
// new properties and adds nothing to "initialized".
void MetaEffect::InitSubEffect(const Json::Value& element) {
  std::string handle;
  if (!GetStringFromJsonObject(element, "effect_handle", &handle) || handle.empty()) {
    LOG(LS_WARNING) << "SubEffect must contain a handle: " << JsonToCompactText(element);
    AddError("Init SubEffect missing effect_handle.", element);
    return;
  }
  Json::Value properties;
  if (!GetValueFromJsonObject(element, "properties", &properties)) properties = Json::Value();
  auto existing = subeffects_.find(handle);
  if (existing != subeffects_.end()) {
    LOG(LS_INFO) << "Modifying SubEffect with handle: " << handle;
    existing->second->Modify(properties);
    return;
  }
  std::string id;
  if (!GetStringFromJsonObject(element, "id", &id)) {
    LOG(LS_WARNING) << "SubEffect must contain an id: " << JsonToCompactText(element);
    AddError("Missing id.", element);
    return;
  }
  Effect* effect = factory_ != nullptr ? factory_->CreateEffect(id) : nullptr;
  if (effect != nullptr) effect->set_id(id);
  if (effect == nullptr) {
    LOG(LS_WARNING) << "Failed to create SubEffect with id: " << id;
    AddError("Failed to create SubEffect.", element);
    return;
  }
  // All of this comes before Init, because a nested meta effect creates its own sub-effects from
  // its init properties: it needs the manager to pass on, and its first report must find us
  // connected.
  effect->SetResourceManager(resource_manager());
  effect->set_handle(handle);
  effect->SignalNotification.connect(this, &MetaEffect::OnSubEffectNotification);
  if (effect->Init(properties)) {
    subeffects_[handle] = effect;
    report_["initialized"].append(SubEffectSummary(effect));
  } else {
    LOG(LS_WARNING) << "Failed to init SubEffect: " << JsonToCompactText(element);
    AddError("Failed to init SubEffect.", element);
    // It never entered subeffects_, so it is destroyed directly and no "removed" entry is written.
    factory_->DestroyEffect(effect);
  }
}

void MetaEffect::RemoveSubEffect(const Json::Value& element) {
  std::string handle;
  if (!GetStringFromJsonObject(element, "effect_handle", &handle) || handle.empty()) {
    LOG(LS_WARNING) << "SubEffect must contain a handle: " << JsonToCompactText(element);
    AddError("Remove SubEffect missing effect_handle.", element);
    return;
  }
  auto it = subeffects_.find(handle);
  if (it == subeffects_.end()) {
    LOG(LS_WARNING) << "Remove missing SubEffect with handle: " << handle;
    AddError("Remove missing SubEffect with handle: " + handle, element);
    return;
  }
  LOG(LS_INFO) << "Removing SubEffect with handle: " << handle;
  Effect* effect = it->second;
  // SetPipeline enables what it lists, so a disabled effect is not in the pipeline. This must come
  // before DestroySubEffect, which disables the effect and ends its life. std::erase drops every
  // occurrence, as a pipeline may name one handle twice.
  if (effect->enabled()) {
    std::erase(pipeline_, effect);
  }
  DestroySubEffect(effect);
  subeffects_.erase(it);
}

// Leaves the pointer in subeffects_ and pipeline_ for the caller to drop. The effect is disabled
// first, so its summary says "enabled": false, and the summary is taken while the effect still
// exists. factory_ needs no null check, since without a factory no sub-effect could have been
// created.
void MetaEffect::DestroySubEffect(Effect* effect) {
  effect->SetEnabled(false);
  Json::Value summary = SubEffectSummary(effect);
  summary["duration"] = effect->enabled_total();
  report_["removed"].append(summary);
  // Still connected while it is destroyed: a nested meta effect sends its
  // last report from its destructor, and that report belongs in ours.
  factory_->DestroyEffect(effect);
}

// Replaces the whole pipeline; an empty array stops everything. A value that is not an array
// leaves the old pipeline running.
void MetaEffect::SetPipeline(const Json::Value& value) {
  if (!value.isArray()) {
    LOG(LS_WARNING) << "MetaEffect pipeline command expects an array.";
    AddError("MetaEffect pipeline expected to be an array.", value);
    return;
  }
  for (Effect* effect : pipeline_) effect->SetEnabled(false);
  pipeline_.clear();
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
    const Json::Value& element = value[i];
    std::string handle;
    if (!GetStringFromJsonObject(element, "effect_handle", &handle) || handle.empty()) {
      LOG(LS_WARNING) << "Pipeline SubEffect must contain a handle: "
                      << JsonToCompactText(element);
      AddError("Pipeline SubEffect missing effect_handle.", element);
      // A bad entry is skipped and the rest still run: with only "s" known, a list of "q" and "s"
      // gives a pipeline of "s" and one error.
      continue;
    }
    auto it = subeffects_.find(handle);
    if (it == subeffects_.end()) {
      LOG(LS_WARNING) << "Pipeline missing SubEffect with handle: " << handle;
      AddError("Pipeline missing SubEffect with handle: " + handle, element);
      continue;
    }
    pipeline_.push_back(it->second);
    it->second->SetEnabled(true);
    Json::Value properties;
    if (!GetValueFromJsonObject(element, "properties", &properties)) properties = Json::Value();
    it->second->Modify(properties);
  }
}

// Makes a temporary instance of each supported effect to question it. These get no handle, stay
// out of subeffects_ and are not connected, so the report a temporary meta effect sends from its
// destructor does not end up in ours.
void MetaEffect::GetEffectDescriptions() {
  Json::Value descriptions(Json::arrayValue);
  if (factory_ != nullptr) {
    for (const std::string& name : factory_->GetSupportedEffects()) {
      Effect* effect = factory_->CreateEffect(name);
      if (effect == nullptr) continue;
      effect->set_id(name);
      effect->SetResourceManager(resource_manager());
      const int status = effect->ReleaseStatus();
      // Status 0 keeps an effect out of the list.
      if (status != 0) {
        Json::Value d(Json::objectValue);
        d["id"] = name;
        d["description"] = effect->Description();
        d["params"] = effect->Params();
        if (status == 2) d["release_status"] = "stable";
        if (status == 1) d["release_status"] = "dev";
        descriptions.append(d);
      }
      factory_->DestroyEffect(effect);
    }
  }
  // Assigned even when the list is empty, so the request gets an answer without a factory too.
  report_["effect_descriptions"] = descriptions;
}

Json::Value MetaEffect::SubEffectSummary(Effect* effect) {
  Json::Value summary(Json::objectValue);
  summary["effect_handle"] = effect->handle();
  summary["id"] = effect->id();
  summary["enabled"] = effect->enabled();
  return summary;
}

// Lists the effects in the order they run. It overwrites the earlier list, so it belongs after the
// last change to pipeline_.
void MetaEffect::ReportPipeline() {
  Json::Value list(Json::arrayValue);
  for (Effect* effect : pipeline_) list.append(SubEffectSummary(effect));
  report_["pipeline"] = list;
}

void MetaEffect::AddError(const std::string& text, const Json::Value& value) {
  Json::Value error(Json::objectValue);
  error["error"] = text;
  error["message"] = value;
  report_["errors"].append(error);
}

// Only stores the notification, to leave with the next flush. It may arrive while a sub-effect is
// being created, run or destroyed, so it must not touch subeffects_ or pipeline_.
void MetaEffect::OnSubEffectNotification(const Json::Value& notification) {
  report_["sub_effect_notify"].append(notification);
}

void MetaEffect::FlushNotification() {
  if (!report_.isObject() || report_.empty()) return;
  const Json::Value report = report_;
  // Emptied before sending, so that anything added during SendMessage goes into the next report
  // and is not lost.
  report_ = Json::Value();
  SendMessage("meta_effect_notify", report);
}

// The effects work on the same image one after another, so order matters: grayscale then negative
// turns a gray of 20 into 235. The lock also covers the flush. A nested meta effect takes its own
// pass_lock_, so nesting does not block itself.
void MetaEffect::OnVideoFrame(uint32_t frame_number, EffectImage* image) {
  std::lock_guard<std::mutex> pass(pass_lock_);
  for (Effect* effect : pipeline_) {
    effect->SetStreamFlag(stream_flag());
    effect->ProcessVideo(frame_number, image);
  }
  FlushNotification();
}

void MetaEffect::OnVoiceFrame(uint32_t frame_number, VoiceFrame* frame) {
  std::lock_guard<std::mutex> pass(pass_lock_);
  for (Effect* effect : pipeline_) {
    effect->SetStreamFlag(stream_flag());
    effect->ProcessVoice(frame_number, frame);
  }
  FlushNotification();
}

namespace {

class MetaEffectCreator : public EffectCreator {
 public:
  MetaEffectCreator() : EffectCreator(kEffectConfigAlways) {}
  // Hands on the creating factory, so sub-effects come from the same catalogue, "meta_effect"
  // included; that is what makes nesting possible.
  Effect* Create(CommonEffectFactory* factory) override { return new MetaEffect(factory); }
};

}  // namespace

void RegisterMetaEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("meta_effect", new MetaEffectCreator());
}

}  // namespace effects
