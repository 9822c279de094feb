// Entry points of the information windows that the information click opens. Each receives the
// clicked object, held by a temporary TMapObj that stays valid only during the call, the object's
// key property, and the map view the object was clicked on.
#pragma once

#include <QString>

class TMapObj;
class TMapView;

int ShowRiverInfo(const QString &RiverName, TMapObj *Obj, TMapView *View);
int ShowReservoirInfo(const QString &Name, TMapObj *Obj, TMapView *View);
int ShowPondInfo(int PondNumber, TMapObj *Obj, TMapView *View);
int ShowStvorInfo(const QString &StvorNumber, TMapObj *Obj, TMapView *View);
int ShowDistrictInfo(const QString &DistrictNumber, TMapObj *Obj, TMapView *View);
int ShowDocInfo(const QString &IdText, TMapObj *Obj, TMapView *View);
int ShowSoilInfo(const QString &PlaceId, TMapObj *Obj, TMapView *View);
int ShowAllObjectsInfo(TMapObj *Obj, TMapView *View);
int ShowHydropostInfo(const QString &StationId, TMapObj *Obj, TMapView *View);
