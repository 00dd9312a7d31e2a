"""Loads layers of a vector file in QGIS without a display, as a GIS user opens them.

Usage: qgis_load.py FILE LAYER=COUNT...; prints what QGIS sees of each layer (valid, features,
spatial index, features a request for the layer's extent finds) and exits 1 unless every layer
is valid and has COUNT features.
"""
import os
import sys

from qgis.core import QgsApplication, QgsFeatureRequest, QgsFeatureSource, QgsVectorLayer

app = QgsApplication([], False)
app.initQgis()
failed = False
for argument in sys.argv[2:]:
    name, count = argument.split("=")
    layer = QgsVectorLayer(f"{sys.argv[1]}|layername={name}", name, "ogr")
    valid = layer.isValid()
    indexed = valid and layer.hasSpatialIndex() == QgsFeatureSource.SpatialIndexPresent
    found = sum(1 for _ in layer.getFeatures(QgsFeatureRequest(layer.extent()))) if valid else -1
    print(f"{name}: valid {valid}, {layer.featureCount()} features, spatial index {indexed}, "
          f"{found} in its extent", flush=True)
    failed = failed or not valid or layer.featureCount() != int(count)
# QGIS's Python bindings may crash while tearing down; the verdict is in by now.
os._exit(1 if failed else 0)
