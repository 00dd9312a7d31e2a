"""Opens layers of a route file in QGIS without a display, as a GIS user opens them, and says which
style each one came up with.

Usage: qgis_styles.py SOURCE=RULE...; SOURCE is what QGIS opens ("routes.gpkg|layername=legs",
"routes.geojson|geometrytype=Point"), RULE the label of a rule its style must have. Prints each
layer's renderer and rule labels and exits 1 unless every layer is valid, drawn by rules and has
its RULE.
"""
import os
import sys

from qgis.core import QgsApplication, QgsVectorLayer

app = QgsApplication([], False)
app.initQgis()
failed = False
for argument in sys.argv[1:]:
    source, wanted = argument.rsplit("=", 1)
    layer = QgsVectorLayer(source, "layer", "ogr")
    renderer = layer.renderer() if layer.isValid() else None
    kind = renderer.type() if renderer is not None else "none"
    labels = [rule.label() for rule in renderer.rootRule().children()] if kind == "RuleRenderer" else []
    print(f"{source}: valid {layer.isValid()}, renderer {kind}, rules {labels}", flush=True)
    failed = failed or kind != "RuleRenderer" or wanted not in labels
# QGIS's Python bindings may crash while tearing down; the verdict is in by now.
os._exit(1 if failed else 0)
