// Two wrapper cues that own one object each. evc_IdCue attaches an int32 id
// to a held cue and answers as that cue for format id, similarity,
// displacement and transform (the argument is passed on as it is).
// evc_ObjectCue carries any library object where a cue is expected and
// compares with nothing. A held cue that is missing or not a cue (streams
// may hold any class) raises ert_Error instead of being followed. Equality
// compares the class only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_IDCUE_H_
#define KERNEL_COMMON_SRC_VISUALCUE_IDCUE_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/VisualCue/cue.h"

class evc_IdCue : public evc_Cue {
 public:
  evc_IdCue() {}
  explicit evc_IdCue(const ebs_Object& objectA);
  evc_IdCue(const evc_IdCue& cueA);
  ~evc_IdCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  evc_Cue& operator=(const evc_Cue& cueA) override;
  int32 formatId() const override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;
  float disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const override;
  ebs_ObjectPtr trafo(int32 precisionA) const override;

  virtual evc_IdCue& operator=(const evc_IdCue& cueA);

  // Holds a new cue of class pidA (refusing other classes) and answers it.
  evc_Cue& create(const ebs_ClassId& pidA);

  int32 idE = 0;
  ebs_ObjectRef cueE;

 private:
  const evc_Cue& held(const char* sigA) const;
};

class evc_ObjectCue : public evc_Cue {
 public:
  evc_ObjectCue() {}
  explicit evc_ObjectCue(const ebs_Object& objectA);
  evc_ObjectCue(const evc_ObjectCue& cueA);
  ~evc_ObjectCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  evc_Cue& operator=(const evc_Cue& cueA) override;

  virtual evc_ObjectCue& operator=(const evc_ObjectCue& cueA);

  ebs_ObjectRef objE;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_IDCUE_H_
