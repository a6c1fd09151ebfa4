/*
 * Builds the shared password set on the first call.
 */
#include "model/db/DbPasswords.h"

CDbPasswords& DbPasswords()
{
    static CDbPasswords passwords;
    return passwords;
}
