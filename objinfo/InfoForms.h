// Entry points of the information windows that the information click opens. Each receives the
// clicked object, held by a temporary TMapObj that stays valid only during the call, and the
// object's key property.
#pragma once

#include <QString>

class TMapObj;

int ShowRiverInfo(const QString &RiverName, TMapObj *Obj);
int ShowReservoirInfo(const QString &Name, TMapObj *Obj);
int ShowPondInfo(int PondNumber, TMapObj *Obj);
int ShowStvorInfo(const QString &StvorNumber, TMapObj *Obj);
int ShowDistrictInfo(const QString &DistrictNumber, TMapObj *Obj);
int ShowDocInfo(const QString &IdText, TMapObj *Obj);
int ShowSoilInfo(const QString &PlaceId, TMapObj *Obj);
int ShowAllObjectsInfo(TMapObj *Obj);
