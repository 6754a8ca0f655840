/*
 * Hands the data link and picture to rt::Get by move, with an empty variable name.
 */
#include "library/controls/subget.h"

subget::subget(rt::Value bDataLink, std::string cPicture)
    : rt::Get(std::move(bDataLink), "", std::move(cPicture)) {}
