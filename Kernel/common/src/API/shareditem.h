// Named objects that the modules of a module list share: epi_SharedItem is
// one entry (name, maintenance name, an owning reference to the object) and
// epi_SharedItemManager the ordered entries of one list with lookup by exact
// name (the first entry of a name wins), insertion that replaces an entry of
// the same name, and the import of flat trainable-data lists. Entries clone
// the objects given to them; lookups hand out the entry's own object. A
// stored manager whose list holds anything but entries is refused whole.
// One thread at a time.
#ifndef KERNEL_COMMON_SRC_API_SHAREDITEM_H_
#define KERNEL_COMMON_SRC_API_SHAREDITEM_H_

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"

class epi_SharedItem : public ebs_Object {
 public:
  epi_SharedItem() {}
  epi_SharedItem(const ebs_String& nameA, const ebs_Object& objectA, const ebs_String& maintenanceNameA);
  epi_SharedItem(const epi_SharedItem& itemA);
  explicit epi_SharedItem(const ebs_Object& objectA);
  ~epi_SharedItem() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // True for any entry: no field is compared.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void free() override;
  virtual epi_SharedItem& operator=(const epi_SharedItem& itemA);

  ebs_String nameE;
  ebs_String maintenanceNameE;
  ebs_ObjectRef sharedRefE;
};

class epi_SharedItemManager : public ebs_Object {
 public:
  epi_SharedItemManager() {}
  epi_SharedItemManager(const epi_SharedItemManager& managerA);
  explicit epi_SharedItemManager(const ebs_Object& objectA);
  ~epi_SharedItemManager() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override { sharedItemListE.collectivate(); }
  void free() override { sharedItemListE.free(); }
  virtual epi_SharedItemManager& operator=(const epi_SharedItemManager& managerA);

  int32 size() const { return sharedItemListE.size(); }
  const epi_SharedItem& item(int32 indexA) const;
  // Position of the first entry of that name, -1 when none has it.
  int32 index(const ebs_String& nameA) const;
  // The object of the first entry of that name; raises when no entry has the
  // name or that entry holds no object.
  const ebs_Object& shared(const ebs_String& nameA) const;
  void insert(const epi_SharedItem& itemA);
  // Switched off: always raises.
  ebs_ObjectList trainableData() const;
  void insertTrainableData(const ebs_ObjectList& trainableDataA);

 private:
  ebs_ObjectList sharedItemListE;
};

#endif  // KERNEL_COMMON_SRC_API_SHAREDITEM_H_
