#include "app/module_provider_table.h"

namespace zol {

const ModuleProviderConstants& moduleProviderConstants() {
  static const ModuleProviderConstants table{{"WebContentModule", "WebContentModule"}};
  return table;
}

}  // namespace zol
