// The company data level for password fields outside table datasets; apart from
// ZvPasswordField.cpp because the session's headers and the field classes' do not mix.
#include "ZvDatabase.h"
#include "ZvSession.h"

namespace ledgora {

Integer CompanyDataLevel() {
  TzvDatabase* company = CompanyDatabase();
  return company ? company->DataLevel() : 0;
}

}  // namespace ledgora
