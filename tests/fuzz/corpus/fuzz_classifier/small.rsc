{
 "name": "Класифікатор карт екологічного моніторингу",
 "layers": [
  {
   "name": "Математична основа",
   "number": 1
  },
  {
   "name": "Рельєф",
   "number": 2
  }
 ],
 "kinds": [
  {
   "code": 1,
   "excode": 81110000,
   "layer": 14,
   "local": 0,
   "name": "Межа області",
   "style": {
    "fillAlpha": 255,
    "fillColor": "#ffffff",
    "filled": false,
    "lineColor": "#782882",
    "lineDash": 3,
    "lineWidth": 0.9,
    "symbol": "circle",
    "symbolSize": 2,
    "textColor": "#000000",
    "textHeight": 2.5,
    "textWeight": 400
   }
  },
  {
   "code": 2,
   "excode": 85100000,
   "layer": 15,
   "local": 1,
   "name": "Адміністративний район",
   "style": {
    "fillAlpha": 255,
    "fillColor": "#faf6e8",
    "filled": true,
    "labelSemantic": 9,
    "lineColor": "#9664a0",
    "lineDash": 1,
    "lineWidth": 0.35,
    "symbol": "circle",
    "symbolSize": 2,
    "textColor": "#82508c",
    "textHeight": 3,
    "textWeight": 600
   }
  },
  {
   "code": 3,
   "excode": 91100000,
   "layer": 17,
   "local": 3,
   "name": "Назва області",
   "style": {
    "fillAlpha": 255,
    "fillColor": "#ffffff",
    "filled": false,
    "lineColor": "#000000",
    "lineDash": 0,
    "lineWidth": 0.25,
    "symbol": "circle",
    "symbolSize": 2,
    "textColor": "#6e2878",
    "textHeight": 12,
    "textWeight": 700
   }
  }
 ],
 "semantics": [
  {
   "code": 9,
   "name": "Назва",
   "type": 0
  },
  {
   "code": 101,
   "name": "Номер створу",
   "type": 1
  },
  {
   "code": 105,
   "name": "Код річки",
   "type": 0
  }
 ]
}