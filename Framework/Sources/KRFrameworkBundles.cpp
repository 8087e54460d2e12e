#include "KRFrameworkBundles.h"


base::Ref<base::Bundle> KRKinrollUIBundle() { return base::Bundle::frameworkBundle(); }

base::Ref<base::Bundle> KRKinrollBundle() { return base::Bundle::databaseBundle(); }
