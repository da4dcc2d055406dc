#pragma once

#include "platform/operation.h"

#include <vector>

class Tdm;
class UserNotices;

// Registering ("POST") and updating ("PUT" + its identifier) the current
// beneficiary of qrBoletoCedente on the platform, storing what the
// platform answers. A failing check shows its notice and raises SilentAbort.
void registerCedente(Tdm& dm, UserNotices& notices);
void updateCedente(Tdm& dm, UserNotices& notices);

// What registering and updating a beneficiary store of the platform's reply,
// in order: the members of "_dados" and their columns of BoletoCedente.
// Registering stores "id" first; updating keeps the identifier it has.
std::vector<ReplyColumn> cedenteReplyColumns(PlatformAction action);
